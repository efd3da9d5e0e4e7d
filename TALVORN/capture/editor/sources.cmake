list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLookKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LookRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureBuiltInStyles.cpp
)
