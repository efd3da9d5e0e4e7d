list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibrary.cpp
)
