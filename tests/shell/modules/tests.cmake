list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ModuleDetailViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleHeaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitoringStatusViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionsWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuickActionsToolTest.cpp
)
