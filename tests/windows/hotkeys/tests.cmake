list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DefaultWindowShortcutsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeyServiceTest.cpp
)
