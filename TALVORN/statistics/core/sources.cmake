list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DiskActivity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HardwareSampleExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsAlertsController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsLifecycleMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsNotificationService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsPreferencesStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsReducer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsSampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsSnapshot.cpp
)
