list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DriveHealthReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriveHealthSourcesLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrmGpuReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnergyModelReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwarePreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSensorsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HwmonSensorReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NVMeHealthHelperClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SysfsText.cpp
)
