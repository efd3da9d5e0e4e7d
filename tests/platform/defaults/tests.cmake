list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DefaultsSqliteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultsSqliteFaultTest.cpp
)
