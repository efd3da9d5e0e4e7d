list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShortcutMapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorRecordingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorImportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCoordinatorInFolder.h
  ${CMAKE_CURRENT_LIST_DIR}/CaptureBarCardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeystrokeOverlayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoTrimmerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardInNoShotX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelStatesX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfacesAtspiX11Test.cpp
  ${PROJECT_SOURCE_DIR}/platform/testing/StandInScreenshotPortal.h
)
