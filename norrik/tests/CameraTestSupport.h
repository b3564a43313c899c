// What the Windows driver tests share: the COM port and the emulator's
// control file, both given by with-camera in the environment.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

// The port with-camera linked the emulator to (TAMBER_COM).
inline int ComPort() {
  const char* c = std::getenv("TAMBER_COM");
  return c ? std::atoi(c) : 0;
}

// Rewrites the emulator's control file; the emulator reads it at the next request.
inline void SetFaults(const std::string& text) {
  const char* path = std::getenv("TAMBER_CAMERA_CONTROL");
  ASSERT_NE(path, nullptr);
  std::ofstream(path, std::ios::trunc) << text;
  Sleep(20);  // let the file's modification time move on
}
