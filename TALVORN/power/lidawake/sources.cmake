list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LidAwakeController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceDescriptionReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelLidAwakeService.cpp
)
