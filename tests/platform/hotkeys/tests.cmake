list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/VirtualKeyTableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeysUnsupportedTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeHotKeysTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeysXcbTest.cpp
)
