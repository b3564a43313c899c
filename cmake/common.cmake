# Settings and helpers shared by every module of the three trees.
if(WIN32)
  set(TAMBER_WIN32 ON)
  # The x86_64 tree (build/win64) builds the same modules 64-bit. Its
  # programs run in a 64-bit prefix of their own, and its modules go where a
  # 64-bit source manager looks for sources: C:\windows\twain_64.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TAMBER_WIN64 ON)
    set(TAMBER_ARCH win64)
    set(TAMBER_TWAIN_FOLDER twain_64)
    set(TAMBER_DEFAULT_PREFIX ${TOP}/build/wineprefix64)
  else()
    set(TAMBER_ARCH win32)
    set(TAMBER_TWAIN_FOLDER twain_32)
    set(TAMBER_DEFAULT_PREFIX ${TOP}/build/wineprefix)
  endif()
  enable_language(RC)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type)
  # Static runtime: our binaries import only Windows system DLLs and each other.
  add_link_options(-static)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOP}/scripts/wine-run)
  set(WINEPREFIX_DIR ${TAMBER_DEFAULT_PREFIX} CACHE PATH "project Wine prefix")
  if(TAMBER_WIN64)
    # CTest runs this tree's tests in the 64-bit prefix whatever the calling
    # shell exported (scripts/test exports the 32-bit one for the i686 tree).
    # Its tests' scripts find the sources of their width under twain_64.
    file(WRITE ${CMAKE_BINARY_DIR}/wine-environment.cmake
         "set(ENV{WINEPREFIX} \"${WINEPREFIX_DIR}\")\nset(ENV{WINEARCH} win64)\n"
         "set(ENV{TAMBER_TWAIN_FOLDER} ${TAMBER_TWAIN_FOLDER})\n")
    set_property(DIRECTORY ${TOP} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/wine-environment.cmake)
  endif()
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
  # A libFuzzer target; scripts/test runs each briefly through CTest.
  function(tamber_fuzz_target name)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_executable(${name} ${ARGN})
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -g)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
      add_test(NAME ${name}.short COMMAND ${name} -max_total_time=15 -rss_limit_mb=2048
               -print_final_stats=1)
      set_tests_properties(${name}.short PROPERTIES TIMEOUT 60 LABELS fuzz)
    endif()
  endfunction()
endif()

if(WIN32)
  # Copies a built module into the tree's prefix as the installer would place
  # it: C:\windows\twain_32\Orvane\ (twain_64 in the x86_64 tree), or
  # another folder under C:\windows given as DEST.
  function(tamber_install_in_prefix target)
    cmake_parse_arguments(ARG "" "DEST" "" ${ARGN})
    if(NOT ARG_DEST)
      set(ARG_DEST ${TAMBER_TWAIN_FOLDER}/Orvane)
    endif()
    set(dest ${WINEPREFIX_DIR}/drive_c/windows/${ARG_DEST})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/
      VERBATIM)
  endfunction()
endif()

if(WIN32)
  # The export list of a module: its .def file as written (stdcall-decorated
  # names, as the 32-bit modules export them) in the i686 tree; in the x86_64
  # tree, where stdcall decoration does not exist, the same list with the
  # plain names ("Name@8 @1 == _Name@8" exports "Name" at ordinal 1,
  # "Name = Name@20" exports "Name", "Name@4 @2 == Other" exports Name as
  # "Other" at ordinal 2). OUT receives the file to use.
  function(tamber_def out def)
    get_filename_component(def ${def} ABSOLUTE)
    if(NOT TAMBER_WIN64)
      set(${out} ${def} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(name ${def} NAME)
    set(result ${CMAKE_CURRENT_BINARY_DIR}/win64-${name})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    file(STRINGS ${def} lines)
    set(text "")
    foreach(line IN LISTS lines)
      # Decorations follow a name directly; ordinals follow a space.
      string(REGEX REPLACE "([A-Za-z0-9_])@[0-9]+" "\\1" line "${line}")
      if(line MATCHES "^( *)([A-Za-z0-9_]+)(.*) == _([A-Za-z0-9_]+)$" AND CMAKE_MATCH_2 STREQUAL CMAKE_MATCH_4)
        set(line "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      elseif(line MATCHES "^( *)([A-Za-z0-9_]+)(.*) == ([A-Za-z0-9_]+)$")
        # Exported under another name: the linker sorts the export table by
        # the exported name only when it is the declared one.
        set(line "${CMAKE_MATCH_1}${CMAKE_MATCH_4} = ${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      elseif(line MATCHES "^( *)([A-Za-z0-9_]+) = ([A-Za-z0-9_]+)$" AND CMAKE_MATCH_2 STREQUAL CMAKE_MATCH_3)
        set(line "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
      endif()
      string(APPEND text "${line}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${result} CONTENT "${text}" @ONLY)
    set(${out} ${result} PARENT_SCOPE)
  endfunction()
endif()
