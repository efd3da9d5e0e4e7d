list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NotificationsDBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationSchedulerFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationMonitorDBus.cpp
)
