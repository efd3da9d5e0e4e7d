list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowArrangementTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NormalizedWindowRegionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowConfigurationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSnapshotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementModelTest.cpp
)
