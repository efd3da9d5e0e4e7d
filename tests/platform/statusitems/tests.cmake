list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FallbackStatusItemTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusNotifierItemDBusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusNotifierItemSweepTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayIconStatusItemX11Test.cpp
)
