list(APPEND MAINTENANCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HangWatchdogStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HangWatchdogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReleaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateInstallerTest.cpp
)
