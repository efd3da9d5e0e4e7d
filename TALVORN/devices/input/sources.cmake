list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/QuitGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTweaksPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitHintPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputTweaksController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MouseScrollController.cpp
)
