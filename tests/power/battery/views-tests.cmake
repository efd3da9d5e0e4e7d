# The battery views that build into the application library are tested with it.
list(APPEND APP_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/BatteryAlertsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryDashboardViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryViewTest.cpp
)
