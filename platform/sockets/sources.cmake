list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ListeningSocketsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalListener.cpp
)
