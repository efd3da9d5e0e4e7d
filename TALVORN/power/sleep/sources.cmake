list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticJournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticPeriod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepBlockerReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticsController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiaryText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiaryColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiaryFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepJournalView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepHistoryView.cpp
)
