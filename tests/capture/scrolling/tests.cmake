list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScrollStitcherTest.cpp
)
list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScrollingCaptureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScrollingCaptureX11Test.cpp
)
