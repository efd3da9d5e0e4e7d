list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DefaultWindowShortcuts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeyService.cpp
)
