list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerTextSizeTest.cpp
)
