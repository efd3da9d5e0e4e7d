list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteAppsList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteCleaner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteControllerReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPastePageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteReplacementsEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteStats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteStyledText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CleanPasteTryIt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPickerSection.cpp
)
