list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryBrowsingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/CaptureRecordingHUDTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageRecordingTest.cpp
)
