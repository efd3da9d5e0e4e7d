list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarBatteryGlyph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarItemGlyph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueContent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueSwitches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValuePanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetricViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetricFactLists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TemperatureDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TopProcesses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessIcons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryRecentChart.cpp
)
