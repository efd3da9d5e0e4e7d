list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertsView.cpp
)
