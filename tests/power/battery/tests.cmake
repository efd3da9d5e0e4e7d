list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AccessoryBatteryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryAlertEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryDBusMockTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryExportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryHistoryStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryReadingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatterySettingsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalHistoryStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsNotificationServiceTest.cpp
)
