list(APPEND EXTRAS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestCardTest.cpp
)
