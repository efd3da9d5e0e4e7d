list(APPEND APP_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TalvornModuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalSettingsStoreTest.cpp
)
