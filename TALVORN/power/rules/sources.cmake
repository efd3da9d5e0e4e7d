list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LocalTimeResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTriggerMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTriggerController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTriggerControllerConfiguration.cpp
)
