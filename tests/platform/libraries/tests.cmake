list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SystemLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramModuleTest.cpp
)
