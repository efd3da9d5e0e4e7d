list(APPEND APP_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowModelViewsTest.cpp
)
