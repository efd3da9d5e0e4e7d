list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearancePortalTest.cpp
)
