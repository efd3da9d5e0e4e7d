list(APPEND KIT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/GlobalShortcutRegistryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardShortcutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutAssignmentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutKeysTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRecorderButtonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShortcutRecorderX11Test.cpp
)
