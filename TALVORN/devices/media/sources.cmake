list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MediaCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaControlsArtwork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaControlsController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaControlsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaKeySender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingArt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingHelperRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowPlayingViewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemNowPlayingReader.cpp
)
