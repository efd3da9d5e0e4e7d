list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatteryAlertsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryDashboardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryObservedSessions.cpp
)
