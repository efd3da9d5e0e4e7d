list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardLibraryTest.cpp
)
list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardProcessorTest.cpp
)
list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardStoreContractTest.cpp
)
list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardFileStoreTest.cpp
)
list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardFileStoreCrashTest.cpp
)
list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImporterTest.cpp
)
list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImportMergeTest.cpp
)
list(APPEND CLIPBOARD_TESTS
)
