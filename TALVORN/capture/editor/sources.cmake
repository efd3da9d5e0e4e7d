list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLookKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LookRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureBuiltInStyles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureValueSlider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePositionPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePackedColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLookDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureBackgroundPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureEditorTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorToolButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureToolOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLookControls.cpp
)
