list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TodoModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TodoParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TodoControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TodoStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TodoPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TodoAnswerTest.cpp
)
