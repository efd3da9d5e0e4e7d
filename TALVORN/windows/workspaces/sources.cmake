list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayPlacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkspace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkspaceStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableWorkspaceWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableWorkspace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspacesSettingsSection.cpp
)
