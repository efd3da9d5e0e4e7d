list(APPEND EXTRAS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProcessesWindowTest.cpp
)
