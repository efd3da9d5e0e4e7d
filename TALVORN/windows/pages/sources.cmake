# The window pages read the application model, so they build into the application library.
list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowPageText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplitIntoWords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSettingsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceCaptureEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkspaceDetailsEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkspacesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowConfigurationControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBehaviorChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRegionList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRegionEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRegionsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBehaviorSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSnappingSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindowHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowAccessView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowInventoryView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowListSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowWorkflowView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowModuleView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsPageV2.cpp
)
