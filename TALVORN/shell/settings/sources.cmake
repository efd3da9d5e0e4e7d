list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdvancedSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundActivitySettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeneralSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchArt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PermissionRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresenceChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivacySettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCategoryPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsView.cpp
)
