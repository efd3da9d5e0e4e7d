# The AI usage page, its sheets, cards and charts, and the menu-bar meter's panel.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AIBarChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIDailyCostChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AILimitRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIProviderCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceKeyRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceSummaryRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageOptionsSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageOverviewCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsagePageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsagePanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageServicesSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageViewKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PricesEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenHistoryCharts.cpp
)
