list(APPEND STATISTICS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DiskActivityViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsDashboardViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsExportsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsFormatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsHardwareViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsSystemViewsTest.cpp
)
