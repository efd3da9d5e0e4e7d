list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsDashboardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsHistoryChart.cpp
)
