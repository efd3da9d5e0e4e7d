list(APPEND KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutModifiers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutAssignment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShortcutRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeyService.cpp
)
