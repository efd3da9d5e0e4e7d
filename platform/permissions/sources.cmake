list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SystemPermission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PermissionsLinux.cpp
)
