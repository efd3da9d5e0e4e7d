list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShortcutAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorRecording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCameraBubble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureTextCards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureBarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopCover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeystrokeOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureFramePulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureOptionsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoTrimmer.cpp
)
