list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FallbackStatusItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidingStatusBarLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusNotifierItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusItemsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayIconStatusItem.cpp
)
