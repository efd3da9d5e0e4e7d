list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ListeningSocketsLinuxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalStreamTest.cpp
)
