// Internal to norrik_imaging: the colour pipeline of one request, from the
// white-balance gains and the monitor's colour to the tables the per-pixel
// loops read (per-channel tables, or the 3 x 3 matrix's products and the
// monitor's encoding).
#pragma once

#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/PixelLoops.h"

namespace norrik::imaging::detail {

// Each gain finite, above 0 and at most 64.
bool ValidFactors(const Factors& f);

// The camera's values in linear light: table[v] = (v / 255)^2.3.
const float* CameraLinear();

// The tables for this request's monitor and these gains; BadMonitor when
// the monitor's colour cannot be corrected for.
Status BuildPipeline(const Processing& p, const Factors& gains, Pipeline& out);

}  // namespace norrik::imaging::detail
