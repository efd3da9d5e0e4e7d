list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DockIconsXcbTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestoredFrameExtentsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagerTilingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSystemXcbTest.cpp
)
