list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AudioAppActivity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioDeviceEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioDeviceController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioDeviceMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneMuteEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneMuteController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneHoldWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneSleep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVolumeJournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVolumeTap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVolumeEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVolumeMixer.cpp
)

# The access the settings transfer reads the devices through to map imported profiles onto.
set(DEVICES_AUDIO_RECORDS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AudioSettingsAccess.cpp
)

# The watcher that outlives the program during a hold to talk, and what it does when the program dies.
set(DEVICES_MICROPHONE_WATCH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneHoldRescue.cpp
)
