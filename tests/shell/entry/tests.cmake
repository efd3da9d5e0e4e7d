list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/BootClockTimerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterruptedImportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeychainAfterFirstFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaunchGuardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RelaunchCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupWarmUpTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TALVORNAppTest.cpp
)
list(APPEND SHELL_TESTS ${CMAKE_CURRENT_LIST_DIR}/InterruptedImportCrashTest.cpp)
