list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/XcbConnectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XcbEventDispatcherX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaySessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackBufferTest.cpp
)
