list(APPEND EXTRAS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeedTestCard.cpp
)
