list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotCaptureX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotsViewTest.cpp
  # The file calls with a hook before each, to swap a file between its check and its reading.
  ${CMAKE_CURRENT_LIST_DIR}/../../output/FaultyFileOps.cpp
)
