# The action catalogue names every module's actions, so it lives here in the application, beside the
# page that lists it, and not in the kit.
list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MicrophoneAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShortcutAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardShortcutAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutActionID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutCatalogEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRowSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegionShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutEntryListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRowView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerView.cpp
)
