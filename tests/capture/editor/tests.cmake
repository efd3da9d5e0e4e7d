list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LookRendererTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LookControlsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureBackgroundPanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureEditorToolsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLookControlsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDocumentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureProjectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDrawingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureEditorViewTest.cpp
)
