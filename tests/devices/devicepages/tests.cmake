list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AppSoundSectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioDevicesViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraPreviewViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaysPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneMuteViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingHeroTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundSwitchingViewTest.cpp
)
