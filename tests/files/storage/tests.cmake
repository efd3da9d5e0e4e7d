list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/StorageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderExplorerModelTest.cpp
)
