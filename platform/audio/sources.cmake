# libpulse itself is opened when sound is first needed (platform/libraries/SystemLibrary.h).
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystemPulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystemPulseDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystemPulseMeters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystemPulseMute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSystemPulseStreams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WatchRestart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeAudioSystem.cpp
)
# Sound the program plays (the trimmer's preview, dictation's kept recordings), on a stream of its own.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SoundPlayerPulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PulseLibrary.cpp
)
