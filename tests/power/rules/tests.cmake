list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeScheduleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTriggerMatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTriggerControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTriggerMonitorTest.cpp
)
