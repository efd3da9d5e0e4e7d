list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FanControlControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanControlHostTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanControlStatusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanViewsTest.cpp
)
