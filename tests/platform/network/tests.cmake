list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/HttpSessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkPathNetworkManagerTest.cpp
)
