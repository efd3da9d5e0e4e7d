list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargePagesFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeProfilesViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeRulesViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeCycleViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargingViewTest.cpp
)
