list(APPEND MAINTENANCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/HangWatchdogStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HangWatchdogTest.cpp
)
