list(APPEND ISLAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IndicatorKeysController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandCalendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandDownloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandLevels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandSystemWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotificationWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemNoticeTexts.cpp
)
