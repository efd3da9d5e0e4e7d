list(APPEND SHARED_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargeRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanProfileLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatterySnapshotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatterySysfsReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareRuntimeLocationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepGuardRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemChargeLimitRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeThresholdSysfsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonFieldsTest.cpp
)
