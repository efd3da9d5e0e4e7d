list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FakeMprisPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LyricsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaControlsControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaControlsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingHelperTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpotifyQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemNowPlayingReaderTest.cpp
)
