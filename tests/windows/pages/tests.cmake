list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkspacesViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSettingsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplitIntoWordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowListViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceRestoreX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBatchEditorX11Test.cpp
)
