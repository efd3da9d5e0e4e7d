list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FileDescriptorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileWritingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateFolderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrashFreedesktopTest.cpp
)
