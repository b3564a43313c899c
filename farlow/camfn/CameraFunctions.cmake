# The Camera Functions window: its pure rules (also on the host), the host
# dialog with its sheet and pages, their tests and a program that shows a page
# for screenshots. Included from farlow/CMakeLists.txt.
set(CAMFN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CAMFN_PURE_SOURCES ${CAMFN_DIR}/CameraFunctionRules.cpp)

if(TAMBER_WIN32)
  target_sources(farlow_core PRIVATE ${CAMFN_PURE_SOURCES}
    ${CAMFN_DIR}/CameraFunctionsDlg.cpp ${CAMFN_DIR}/CameraPages.cpp
    ${CAMFN_DIR}/StatusPage.cpp ${CAMFN_DIR}/SettingsPage.cpp ${CAMFN_DIR}/AlbumPage.cpp)

  # The rules' tables, also under wine.
  tamber_win_test(farlow_camfn_rules_win_tests ${CAMFN_DIR}/tests/CameraFunctionRulesTests.cpp)
  target_include_directories(farlow_camfn_rules_win_tests PRIVATE ${TOP})
  target_sources(farlow_camfn_rules_win_tests PRIVATE ${CAMFN_PURE_SOURCES})

  # The window from Hestrum's templates, driven by messages against the
  # emulator on COM12. The application object probes COM1 to COM4 when it starts.
  add_executable(farlow_camfn_win_tests ${CAMFN_DIR}/tests/CameraFunctionsWinTests.cpp
                 ${TOP}/farlow/core/tests/WinTestSupport.cpp)
  target_include_directories(farlow_camfn_win_tests PRIVATE ${TOP}/norrik/tests ${TOP}/farlow/core/tests ${TOP}/tools)
  target_link_libraries(farlow_camfn_win_tests PRIVATE farlow_core gtest_main)
  add_dependencies(farlow_camfn_win_tests Farlow)
  if(TARGET Hestrum)
    add_dependencies(farlow_camfn_win_tests Hestrum)
  endif()
  add_test(NAME farlow_camfn_win_tests
           COMMAND ${TOP}/emulator/with-camera ${camera_bin} ${WINEPREFIX_DIR} 12 --
                   ${TOP}/scripts/wine-run $<TARGET_FILE:farlow_camfn_win_tests>)
  set_tests_properties(farlow_camfn_win_tests PROPERTIES TIMEOUT 300 RESOURCE_LOCK com_ports_1_4)

  # Opens the window on a page against the emulator, for screenshots.
  add_executable(ShowCameraFunctions ${CAMFN_DIR}/tests/ShowCameraFunctions.cpp
                 ${TOP}/farlow/core/tests/WinTestSupport.cpp)
  target_include_directories(ShowCameraFunctions PRIVATE ${TOP}/farlow/core/tests ${TOP}/tools)
  target_link_libraries(ShowCameraFunctions PRIVATE farlow_core)
else()
  tamber_host_test(farlow_camfn_host_tests ${CAMFN_DIR}/tests/CameraFunctionRulesTests.cpp ${CAMFN_PURE_SOURCES})
  target_include_directories(farlow_camfn_host_tests PRIVATE ${TOP} ${TOP}/include)
endif()
