list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlTileView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusRingOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileGallery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileSymbolButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsTile.cpp
)
