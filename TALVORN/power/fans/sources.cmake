list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FanControlController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanServiceClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtherFanSoftware.cpp
)
