list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VideoPlaybackWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoStudioView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolsView.cpp
)
