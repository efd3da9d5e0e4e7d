list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowVisibilityProbeTest.cpp
)
