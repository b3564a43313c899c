# Source list of norrik_imaging, also compiled into sanitized tests and fuzz
# targets of norrik/zpt.
set(NORRIK_IMAGING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Jpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scene.cpp)
