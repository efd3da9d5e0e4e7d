# The AI usage engine's records, service catalogue, settings and model prices.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AIPricingCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceKeyStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsagePreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodexLiveUsage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CursorSignIn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyedServiceReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalSignInReaders.cpp
)
