list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ScreenCaptureXcbTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenCapturePortalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorSamplerPortalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorSamplerX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevToolsMessageReaderTest.cpp
  ${PROJECT_SOURCE_DIR}/platform/testing/StandInScreenshotPortal.h
)
