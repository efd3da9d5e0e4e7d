list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProcProcessTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunningApplicationsProcTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActivationChannelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootPropertyWatcherTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActivationXcbTest.cpp
)
