list(APPEND AUTOMATION_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TasksPageV2Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackedTaskTest.cpp
)
