list(APPEND APP_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargePagesFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeProfilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeRulesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeCycleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargingViewTest.cpp
)
