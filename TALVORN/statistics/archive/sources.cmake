list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveChartBin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveChartView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveMetric.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchivePoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveReducer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsArchiveView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsExportDocument.cpp
)
