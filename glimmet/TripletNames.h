// Readable names of TWAIN triplets for the diagnostic log.
#pragma once
#include <cstdint>
#include <string>

namespace glimmet {

// "DG_CONTROL/DAT_IDENTITY/MSG_OPENDS"; a code without a name shows in hex.
std::string TripletText(uint32_t dg, uint16_t dat, uint16_t msg);

}  // namespace glimmet
