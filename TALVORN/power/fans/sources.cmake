list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FanControlController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanControlMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanControlPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanControlStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanProfileEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanQuickControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanRuleEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanStatusCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanServiceClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtherFanSoftware.cpp
)
