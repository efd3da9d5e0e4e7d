list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DoNotDisturbDBusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DoNotDisturbGSettingsTest.cpp
)
