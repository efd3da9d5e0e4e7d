list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/LinkDumpTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessReadsLinuxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsParsersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsReadsAgreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsReadsLinuxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemInformationLinuxTest.cpp
)
