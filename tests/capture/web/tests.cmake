list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CaptureWebSessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureWebChromiumTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureWebViewTest.cpp
)
