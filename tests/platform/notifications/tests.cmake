list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/NotificationsDBusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationMonitorDBusTest.cpp
)
list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/NotificationSchedulerFileTest.cpp
)
