list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationExclusionsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedWindowRowTest.cpp
)
