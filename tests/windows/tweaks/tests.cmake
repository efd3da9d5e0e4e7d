list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/MouseAccelerationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitOnCloseWatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackpadFingersTest.cpp
)
