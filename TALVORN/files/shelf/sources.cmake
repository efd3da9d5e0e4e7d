list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ShelfWebLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfFileAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfRetention.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfControllerCollections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfControllerCopying.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfControllerHandoff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfFileTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxCopying.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DropBoxSection.cpp
)
