# Settings and helpers shared by every module of both trees.
if(WIN32)
  set(TAMBER_WIN32 ON)
  enable_language(RC)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type)
  # Static runtime: our binaries import only Windows system DLLs and each other.
  add_link_options(-static)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOP}/scripts/wine-run)
  set(WINEPREFIX_DIR ${TOP}/build/wineprefix CACHE PATH "project Wine prefix")
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  include(GoogleTest)
  # Converts a Linux path into the Z: path Wine gives it.
  function(tamber_winpath out path)
    string(REPLACE "/" "\\\\" p "${path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
  endfunction()
  tamber_winpath(TAMBER_BIN_WINPATH ${CMAKE_BINARY_DIR}/bin)
  # A Windows test program run under wine through CTest.
  # LOCK <name> keeps its tests from running at the same time as other tests
  # holding the same lock (they share a file of the prefix, say); ENV <VAR=value>
  # sets the environment of wine and the program; SERIAL runs them while no
  # other test runs.
  function(tamber_win_test name)
    cmake_parse_arguments(ARG "SERIAL" "LOCK;ENV" "" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE gtest_main)
    target_compile_definitions(${name} PRIVATE TAMBER_BIN_DIR="${TAMBER_BIN_WINPATH}")
    set(props TIMEOUT 120)
    if(ARG_LOCK)
      list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
    endif()
    if(ARG_ENV)
      list(APPEND props ENVIRONMENT "${ARG_ENV}")
    endif()
    if(ARG_SERIAL)
      list(APPEND props RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
  endfunction()
else()
  set(TAMBER_HOST ON)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
  set(TAMBER_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  find_package(benchmark QUIET)
  # A host test under AddressSanitizer and UndefinedBehaviorSanitizer.
  function(tamber_host_test name)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE ${TAMBER_SANITIZE})
    target_link_options(${name} PRIVATE ${TAMBER_SANITIZE})
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${name} PROPERTIES TIMEOUT 120)
  endfunction()
  # A libFuzzer target; scripts/test runs each briefly through CTest, starting
  # from its seed corpus SEEDS (a folder in the sources). New inputs go to a
  # corpus folder in the build tree, never to the sources.
  #   tamber_fuzz_target(name SEEDS folder source...)
  # The standard library's own code carries no coverage counters: its branches
  # say nothing of the input's shape and would cost a call on every compare.
  set(TAMBER_FUZZ_IGNORE ${TOP}/cmake/fuzz-coverage-ignore.txt)
  function(tamber_fuzz_target name)
    cmake_parse_arguments(ARG "" "SEEDS" "" ${ARGN})
    if(NOT ARG_SEEDS OR NOT IS_DIRECTORY ${ARG_SEEDS})
      message(FATAL_ERROR "fuzz target ${name}: no seed folder (SEEDS) '${ARG_SEEDS}'")
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -g
                             -fsanitize-coverage-ignorelist=${TAMBER_FUZZ_IGNORE})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
      # The compiler reads the list but names it in no dependency file.
      set_property(SOURCE ${ARG_UNPARSED_ARGUMENTS} APPEND PROPERTY OBJECT_DEPENDS ${TAMBER_FUZZ_IGNORE})
      set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
      file(MAKE_DIRECTORY ${corpus})
      add_test(NAME ${name}.short COMMAND ${name} -max_total_time=15 -rss_limit_mb=2048
               -print_final_stats=1 ${corpus} ${ARG_SEEDS})
      set_tests_properties(${name}.short PROPERTIES TIMEOUT 60 LABELS fuzz)
    endif()
  endfunction()
endif()

if(WIN32)
  # Copies a built module into the prefix as the installer would place it:
  # C:\windows\twain_32\Orvane\ (or another folder under C:\windows given as DEST).
  function(tamber_install_in_prefix target)
    cmake_parse_arguments(ARG "" "DEST" "" ${ARGN})
    if(NOT ARG_DEST)
      set(ARG_DEST twain_32/Orvane)
    endif()
    set(dest ${TOP}/build/wineprefix/drive_c/windows/${ARG_DEST})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/
      VERBATIM)
  endfunction()
endif()
