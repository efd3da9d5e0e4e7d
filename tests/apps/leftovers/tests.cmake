list(APPEND APPS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/HomebrewPackagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LeftoverFinderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackagesTest.cpp
)
