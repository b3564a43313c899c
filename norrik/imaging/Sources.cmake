# Source list of norrik_imaging, also compiled into sanitized tests and fuzz
# targets of norrik/zpt.
set(NORRIK_IMAGING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ColourPipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Jpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelLoops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelLoopsPlain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelLoopsSsse3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelLoopsVector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResamplePlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resampling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WhiteEstimate.cpp)
# The SSE2 loops: on 32-bit x86 that file alone is built for SSE2, and runs
# only where the processor has it (PixelLoops.cpp chooses at run time). A
# Windows caller keeps the stack aligned to 4 bytes only: the loops realign
# it where they keep vectors there. -O3 lets GCC put the plain C++ loops of
# the set (box means, resampling) in vector lanes too. The SSSE3 loops are
# built for SSSE3 on both x86 architectures, likewise chosen at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86|X86)$")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PixelLoopsVector.cpp PROPERTIES
    COMPILE_OPTIONS "-msse2;-mstackrealign;-O3")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PixelLoopsSsse3.cpp PROPERTIES
    COMPILE_OPTIONS "-mssse3;-mstackrealign;-O3")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PixelLoopsSsse3.cpp PROPERTIES
    COMPILE_OPTIONS "-mssse3")
endif()
