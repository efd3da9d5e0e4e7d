list(APPEND LAUNCHER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EmojiCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherApplications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherUsage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherBookmarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherDictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherRates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherCalculator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherQuicklinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherAnswerReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherFileFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherAnswers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherController.cpp
)
