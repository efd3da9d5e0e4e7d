list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AdvancedSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundActivitySettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GeneralSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresenceChoiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivacySettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsViewTest.cpp
)
