list(APPEND ISLAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CallWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandIncomingCalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandBehavior.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandInputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandFeedNotices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandSystemNotices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandSwipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchDropTiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationCallSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandDesktopPlatform.cpp
)
