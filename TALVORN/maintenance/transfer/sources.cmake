list(APPEND MAINTENANCE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationMutation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationRecordChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationRecordFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PendingConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationRecovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationTransferStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFileOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFileStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFileSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFileWorker.cpp
)
list(APPEND MAINTENANCE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PortableConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationExporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationMappings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationTransferController.cpp
)
