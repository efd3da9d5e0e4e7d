list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Power.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeLogind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerEventsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerSourceLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerSupplySysfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryUPowerClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BluetoothBatteriesBlueZ.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContinuousClockLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessExitsPidfd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserProcessesProc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemReadingsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerAssertionsLogind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeKeepAwake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakePowerEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeContinuousClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeProcessExits.cpp
)
