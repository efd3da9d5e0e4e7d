list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AudioPeakLevelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystemPulseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundPlayerPulseTest.cpp
)
