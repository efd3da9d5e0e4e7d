list(APPEND MAINTENANCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationMutationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFileStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFileStorePrepareTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationRecordsGoldenTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableConfigurationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationImportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationTransferControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsSectionTest.cpp
)
