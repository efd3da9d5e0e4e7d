list(APPEND AUTOMATION_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AIPricingCatalogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceKeyStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageAlertsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIServiceRequestsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AIUsageTextsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodexLiveUsageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CursorSignInTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyedServiceReadersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalSignInReadersTest.cpp
)
