list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CameraCaptureEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraSnapshotRendererTest.cpp
)
