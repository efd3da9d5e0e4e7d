list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BootClockTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterruptedImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeychainAfterFirstFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaunchGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RelaunchCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeModeReason.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupWarmUp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TALVORNApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminationSignals.cpp
)
