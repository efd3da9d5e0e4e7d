list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardLibraryTest.cpp
)
