list(APPEND APP_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TileBoardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTileTest.cpp
)
