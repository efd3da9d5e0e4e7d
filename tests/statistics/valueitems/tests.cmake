list(APPEND STATISTICS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueKindTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarItemGlyphTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueItemsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueContentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MachineSnapshotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TopProcessesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValuePanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetricFactsTest.cpp
)
