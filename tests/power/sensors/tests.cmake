list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertsViewTest.cpp
)
