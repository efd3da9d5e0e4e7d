list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteCleanerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteOptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPastePageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteXcbTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerSectionTest.cpp
)
