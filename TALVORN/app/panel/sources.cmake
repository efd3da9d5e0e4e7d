list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FloatingPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarPanelView.cpp
)
