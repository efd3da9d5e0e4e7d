list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/BatteryAlertsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryDashboardViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryViewTest.cpp
)
