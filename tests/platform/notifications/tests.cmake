list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/NotificationsDBusTest.cpp
)
list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/NotificationSchedulerFileTest.cpp
)
