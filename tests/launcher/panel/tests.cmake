list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/LauncherViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuickActionPaletteTest.cpp
)
