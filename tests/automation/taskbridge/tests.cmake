list(APPEND AUTOMATION_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TaskBridgeViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCodexDestinationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandInboxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandReportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandSettingsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandWrapperTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNavigationControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationDelegateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationEventTest.cpp
)
