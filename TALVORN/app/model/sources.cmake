list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModuleCapability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleEnums.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitoringState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalSettingsStore.cpp
)
