list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerView.cpp
)
