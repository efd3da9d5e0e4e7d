list(APPEND EXTRAS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ListeningPortTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortsCardTest.cpp
)
