list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MouseAcceleration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitOnCloseWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackpadFingers.cpp
)
