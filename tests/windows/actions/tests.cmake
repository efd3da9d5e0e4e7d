list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TargetFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActionServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActionServiceXTest.cpp
)
