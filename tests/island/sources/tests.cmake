list(APPEND ISLAND_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/IndicatorKeysControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandCalendarEdsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandCalendarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandDownloadsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandLevelsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandSystemWatchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationWatchTest.cpp
)
list(APPEND ISLAND_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/IslandLevelsPulseTest.cpp
)
