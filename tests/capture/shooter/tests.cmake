list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShooterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShooterX11Test.cpp
)
