list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeConditionWatcherTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeLogindTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeProcessPickerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRemainingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerHubSubscribersTest.cpp
)
