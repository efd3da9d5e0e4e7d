list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingMedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingFileStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingSerialQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingTimeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingTimelineFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingFrameSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingVideoWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingFramesX11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingCaptureX11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRecordingController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingSoundInputsAudio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MakeScreenRecordingCapture.cpp
)
