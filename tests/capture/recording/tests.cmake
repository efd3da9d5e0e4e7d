list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingMediaFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingFileStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingTimelineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingTimelineFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingRangeCopyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingVideoWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingFrameSinkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingStreamX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingCaptureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingFramesX11Test.cpp
)
