list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClassicToolPieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolsView.cpp
)
