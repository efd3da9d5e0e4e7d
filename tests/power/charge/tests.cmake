list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargeProfileLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeAutomationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeControlControllerTest.cpp
)
