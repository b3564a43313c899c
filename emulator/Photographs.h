// Photographs for the emulated camera to take: JPEG or PPM files from a
// folder, each scaled to cover the camera's picture size and cropped to it
// about its centre.
#pragma once
#include <string>
#include <vector>

#include "norrik/imaging/Imaging.h"

namespace tamber {

// The JPEG (.jpg, .jpeg) and PPM (.ppm) files of a folder, sorted by name.
std::vector<std::string> ListPhotographs(const std::string& folder);

// Reads one photograph and makes it width x height. False, with a message in
// error, for a file that is not a JPEG or binary 8-bit PPM picture.
bool LoadPhotograph(const std::string& path, int width, int height, norrik::imaging::Image& out,
                    std::string& error);

// The same from bytes in memory; kind 'j' JPEG, 'p' PPM.
bool DecodePhotograph(const std::vector<uint8_t>& bytes, char kind, int width, int height,
                      norrik::imaging::Image& out, std::string& error);

}  // namespace tamber
