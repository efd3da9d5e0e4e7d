list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowModelViewsTest.cpp
)
