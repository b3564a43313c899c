# The camera model's sources (all of the emulator but its main), for the
# emulator's library and for the host tests that compile them in, under the
# sanitizers.
set(TAMBER_CAMERA_SOURCES
  ${TOP}/emulator/CameraModel.cpp
  ${TOP}/emulator/LineFaults.cpp
  ${TOP}/emulator/Photographs.cpp
  ${TOP}/emulator/Thumbnails.cpp)
