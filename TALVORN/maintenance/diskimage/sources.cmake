list(APPEND MAINTENANCE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DiskImageDesktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskImageInstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskImageInstaller.cpp
)
