list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StorageSpot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StorageScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StorageCleanPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StorageOverviewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoragePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderExplorerModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderExplorerView.cpp
)
