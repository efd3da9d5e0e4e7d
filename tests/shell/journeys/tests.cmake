list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/JourneyCrossingsTest.cpp
)
