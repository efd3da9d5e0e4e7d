list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/LauncherRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherEntryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherApplicationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherUsageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherBookmarksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherDictionaryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherRatesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherCalculatorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherQuicklinksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherAnswerReadersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherFileFinderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSearchIndexTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherCatalogueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherControllerTest.cpp
)
