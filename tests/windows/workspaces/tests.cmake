list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DisplayPlacementTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkspaceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkspaceStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspacesSettingsSectionTest.cpp
)
