list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KernelFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MountChangesLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessReadsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsParsers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsReadsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemInformationLinux.cpp
)
