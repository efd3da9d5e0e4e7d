list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipRowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardSearchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasteInOrderSheetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImportSheetTest.cpp
)
