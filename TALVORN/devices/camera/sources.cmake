list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CameraAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraCaptureEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraControllerPreviewing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraEventStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraSnapshotRenderer.cpp
)
