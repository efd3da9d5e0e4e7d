list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotControllerTest.cpp
)
