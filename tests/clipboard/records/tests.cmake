list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPasteSequenceStatusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardShelfHandOffTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOCRHandOffTest.cpp
)
