list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardAsyncTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCaptureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardUnsavedTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPasteSequenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardHistoryX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardWatchX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCopierX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCopiesX11EndToEndTest.cpp
)
