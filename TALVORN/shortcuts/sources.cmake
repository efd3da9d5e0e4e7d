list(APPEND SHORTCUTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShortcutRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyCaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutAssignment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutCaptureView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutModifiers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRecorderButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLength.cpp
)
