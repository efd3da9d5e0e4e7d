list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotSweepTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLegibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLegibilityTest.cpp
)
