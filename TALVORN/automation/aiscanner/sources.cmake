# The coding agents' session logs read incrementally, with the watcher that narrows each scan.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageLogRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageLogScanning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageLogWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageSummaryFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderTreeWatch.cpp
)
