# The camera model's sources (all of the emulator but its main), for the
# emulator's library and for the host tests that compile them in, under the
# sanitizers.
set(TAMBER_CAMERA_SOURCES
  ${TOP}/emulator/CameraCommands.cpp
  ${TOP}/emulator/CameraPictures.cpp
  ${TOP}/emulator/CameraRules.cpp
  ${TOP}/emulator/CameraStore.cpp
  ${TOP}/emulator/LineFaults.cpp
  ${TOP}/emulator/Photographs.cpp
  ${TOP}/emulator/PictureCommands.cpp
  ${TOP}/emulator/Thumbnails.cpp)
