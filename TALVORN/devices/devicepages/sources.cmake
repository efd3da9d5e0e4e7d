list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CameraActionCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraPreviewView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraViewLifetime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayArrangementMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayScreenCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExtraBrightnessCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaysPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneMuteView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundSwitchingView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualDisplaysPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitorControlsSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MousePage.cpp
)
