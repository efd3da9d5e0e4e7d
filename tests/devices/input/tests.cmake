list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DockWatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTweaksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTweaksXcbTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseAccelerationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MousePageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollTapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackpadFingersTest.cpp
)
