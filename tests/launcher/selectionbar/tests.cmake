list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SelectionActionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionReaderXcbTest.cpp
)
