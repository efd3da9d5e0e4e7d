list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargeProfileLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeAutomationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeControlControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeEventWaits.h
  ${CMAKE_CURRENT_LIST_DIR}/FakeSystemd1.h
  ${CMAKE_CURRENT_LIST_DIR}/ServiceRegistrationSystemdTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelHostClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../quorvel/FakeLogin1.h
  ${CMAKE_CURRENT_LIST_DIR}/NativeChargeLimitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeLimitViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelPathsTest.cpp
)

list(APPEND POWER_TESTS ${CMAKE_CURRENT_LIST_DIR}/ChargeControlKillTest.cpp)
# The application's charge control as a process of its own, for the test that kills it; never installed.
add_executable(ChargeControlTestClient ${CMAKE_CURRENT_LIST_DIR}/ChargeControlTestClient.cpp
  "${PROJECT_SOURCE_DIR}/cmake/anchor.cpp")
target_link_libraries(ChargeControlTestClient PRIVATE talvorn::power)
talvorn_set_warnings(ChargeControlTestClient)
