list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProcessHandlesPidfd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessLauncherPosix.cpp
)
