list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DriveHealthReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrmGpuReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnergyModelReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSamplerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSensorsLinuxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSnapshotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HwmonSensorReaderTest.cpp
)
