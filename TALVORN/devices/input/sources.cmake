list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DockPreviewPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DockWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DockWindowsCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTweaksPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitHintPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HyperKeyChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTweaksController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseAcceleration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointerSettingChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackpadFingers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollTap.cpp
)
