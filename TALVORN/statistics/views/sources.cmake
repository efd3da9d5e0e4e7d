list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DiskActivityView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareHistoryChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SensorDetailsList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsChoices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsDashboardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsDriveHealthView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsExports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsHardwareView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsNetworkDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsPowerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsSystemView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsHistoryChart.cpp
)
