list(APPEND VOCABULARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationTransferError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElapsedTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleCapability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleEnums.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleTint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitoringState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MonitoringStatusView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableValueChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornModule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleDirectory.h
  ${CMAKE_CURRENT_LIST_DIR}/Navigation.h
  ${CMAKE_CURRENT_LIST_DIR}/SpeechListening.h
)
