list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/HomeViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeRecentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardOneStateTest.cpp
)
