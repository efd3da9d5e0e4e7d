list(APPEND STATISTICS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DiskActivityTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSampleExportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRowsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsReducerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsSamplerTest.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/../views/tests.cmake)
