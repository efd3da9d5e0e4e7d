list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardDigest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCollection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPayload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardJsonWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRecordJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRecordTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardProcessorSealing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardFileStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardMemoryStore.cpp
)
list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImportSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImportPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImportError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SQLiteReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardImporter.cpp
)
list(APPEND CLIPBOARD_SOURCES
)
