list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SettingsSectionRegistrationsTest.cpp
)
