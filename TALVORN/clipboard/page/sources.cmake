list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPageColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardHistoryStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRecentList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPageDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardHistoryOffCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SequencePickRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasteInOrderSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImportSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPageV2.cpp
)
