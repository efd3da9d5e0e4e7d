list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutActionIDTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutCatalogEntryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutManagerViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutPageHotKeysXTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRefusalsTest.cpp
)
