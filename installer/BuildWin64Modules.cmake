# cmake -DTOP=... -DTREE=... -DBUILD_TYPE=... -P BuildWin64Modules.cmake
# Brings the x86_64 tree's modules (and the 64-bit TWAIN application and
# source manager the installer's tests use) up to date for setup.exe,
# configuring that tree first when it has not been yet.
if(NOT EXISTS ${TREE}/CMakeCache.txt)
  message(STATUS "Configuring the x86_64 tree ${TREE} for setup.exe")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${TOP} -B ${TREE} -G Ninja -Wno-dev
                          -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_TOOLCHAIN_FILE=${TOP}/cmake/mingw-x86_64.cmake
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc)
    message(FATAL_ERROR "could not configure ${TREE}")
  endif()
endif()
set(jobs)
if(DEFINED ENV{TAMBER_JOBS})
  set(jobs --parallel $ENV{TAMBER_JOBS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} ${jobs}
                        --target Glimmet Farlow Hestrum Norrik TwainSourceManager twacquire
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "could not build the 64-bit modules in ${TREE}")
endif()
