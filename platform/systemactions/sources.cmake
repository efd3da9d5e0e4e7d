list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SystemActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemActionsLinux.cpp
)
