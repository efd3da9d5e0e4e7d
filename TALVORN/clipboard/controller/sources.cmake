list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardJob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardSkip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPasteSequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardControllerSaving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardControllerLoading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardControllerWatching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardControllerEdits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardControllerImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardControllerFavorites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardShortcutAction.cpp
)
