list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateScannerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateViewTest.cpp
)
