list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ChargeText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamedChargeProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeProfileLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeProfileRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeAutomation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeCompatibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelReleaseCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeControlController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeControlRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceRegistrationSystemd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NativeChargeLimitService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemChargeLimitClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NativeChargeLimitController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeLimitPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeLimitSection.cpp
)
