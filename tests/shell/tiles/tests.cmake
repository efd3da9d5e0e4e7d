list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageTileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureTileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfTileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundTilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlTilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationTileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileBoardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimerTodoTilesTest.cpp
)
