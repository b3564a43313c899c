// What the emulated camera is made of and what it accepts: its picture size,
// the capacities of its memories, its factory settings, and the ranges its
// settings and clock must keep. Shared by its stored state and its commands.
#pragma once
#include <cstdint>

#include "norrik/Norrik.h"

namespace tamber {

constexpr int kPictureWidth = 1280, kPictureHeight = 960;
constexpr uint32_t kMemoryCapacity = 8u << 20, kCardCapacity = 32u << 20;
// Typical picture sizes by quality, for the "pictures that still fit" counts.
constexpr uint32_t kTypicalSize[4] = {kPictureWidth * kPictureHeight * 3 + 16000, 420000, 260000, 150000};

NrkCameraConfig DefaultSettings();
bool ValidSettings(const NrkCameraConfig& c);
// A clock the camera accepts: a real date between 1970 and 2099.
bool ValidClock(const int16_t* w);

}  // namespace tamber
