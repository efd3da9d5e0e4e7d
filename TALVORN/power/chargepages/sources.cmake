list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ChargePageParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeDisclosure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeCycleView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeProfileEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeProfilesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeRuleEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargeRulesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryChargingView.cpp
)
