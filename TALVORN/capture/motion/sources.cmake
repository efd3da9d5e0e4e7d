list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMotionSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MotionMedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MotionCompositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureStillMovie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MotionExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMotionDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMotionEditorWindow.cpp
)
