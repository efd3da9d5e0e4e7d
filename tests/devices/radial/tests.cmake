list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/RadialCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialActionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialControllerX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialRunnerAndRingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialEditorsTest.cpp
)
