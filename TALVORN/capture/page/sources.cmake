list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryBrowsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureItemTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureSharing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureImageFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureTextFoundSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureModePanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePageTextRecognition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureRecordingHUD.cpp
)
