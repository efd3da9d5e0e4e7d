list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureShooter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrozenScreen.h
)
