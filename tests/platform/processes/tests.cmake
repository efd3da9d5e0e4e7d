list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProcessLauncherPosixTest.cpp
)
list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProcessHandlesPidfdTest.cpp
)
