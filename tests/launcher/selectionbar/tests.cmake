list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SelectionActionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarTkX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionReaderAtspiX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionReaderXcbTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextServiceKeysTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextServiceKeysX11Test.cpp
)
