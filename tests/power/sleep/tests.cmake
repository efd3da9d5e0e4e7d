list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticJournalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticsControllerTest.cpp
)
list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SleepBlockerReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiaryLogindTest.cpp
)
