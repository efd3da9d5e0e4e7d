list(APPEND LAUNCHER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LauncherRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherKeyHold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuickAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuickActionPalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuickActionsPanel.cpp
)
