list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRowSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegionShortcutRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutEntryListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRowView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutSearchField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerView.cpp
)
