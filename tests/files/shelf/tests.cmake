list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ShelfArchiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfCopyingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxActionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxPanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxShakeX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxCopyingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfFileAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfHandoffTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfOutputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextToShelfEditorTest.cpp
)
