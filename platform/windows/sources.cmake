list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DockIconsXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestoredFrameExtents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagerEcho.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagerTiling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSystemUnsupported.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSystemXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XcbWindowReading.cpp
)
