list(APPEND STATISTICS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveChartTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveChartViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveCrashTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveExportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveReducerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveSettingsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsExportDocumentTest.cpp
)
