list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DefaultWindowShortcutsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalHotKeyServiceTest.cpp
)
# The global shortcuts end to end under each window manager: a program of its own, which
# scripts/run-wm-tests runs once per manager on a private X server.
set(WINDOW_MANAGER_TESTS ${CMAKE_CURRENT_LIST_DIR}/WindowManagerShortcutsXTest.cpp)
