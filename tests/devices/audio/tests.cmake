list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AudioDeviceSnapshotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioDeviceEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioDevicePreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneMuteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneHoldWatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVolumeMixerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundServerRestartTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundPeerChangesTest.cpp
)
