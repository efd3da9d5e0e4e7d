list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/NetworkPathNetworkManagerTest.cpp
)
