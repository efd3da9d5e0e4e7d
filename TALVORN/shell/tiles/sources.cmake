list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatteryTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlTileView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusRingOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarPanelBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuickTogglesTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileGallery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileSymbolButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsTile.cpp
)
