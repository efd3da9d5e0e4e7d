list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LauncherShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegionShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutActionID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRefusals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutCatalogEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutEntryListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRowSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRowView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextServiceShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowShortcutRows.cpp
)
