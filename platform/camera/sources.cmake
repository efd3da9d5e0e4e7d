list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CameraSystemLinux.cpp
)

# Qt Multimedia is reached through CameraCapture.h, in the module that ../CMakeLists.txt builds.
