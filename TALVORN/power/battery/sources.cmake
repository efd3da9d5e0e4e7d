list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AccessoryBattery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncBatteryReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessoryLowBatteryWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryAlertEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChartThinning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryMetric.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryPlotPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatterySampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatterySettingsView.cpp
)
