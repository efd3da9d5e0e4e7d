list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/PowerReadersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerHubTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeDisplayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerHubFeedLinuxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemReadingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryBusReadersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerProfilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContinuousClockLinuxTest.cpp
)
