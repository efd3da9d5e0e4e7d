list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotCaptureTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotEditRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotSelectionView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotTextEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotsView.cpp
)
