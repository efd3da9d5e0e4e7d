list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/LauncherSystemCommandTest.cpp
)
