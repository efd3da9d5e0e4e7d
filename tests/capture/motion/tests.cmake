list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/MotionTestMedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMotionSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MotionMediaTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMotionEditorTest.cpp
)
