list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRecordsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardItemPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPasteSequenceStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardConfirmationDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardViewLayout.cpp
)
list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardReviewButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardReviewSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardShelfItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardShelfButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardShelfReviewView.cpp
)
list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOCRError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOCRPreparation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOCRButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOCRReviewView.cpp
)
