list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ScreenCaptureXcb.cpp
)
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DevToolsMessageReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebPagesChromium.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenCapturePortal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorSamplerDesktop.cpp
)
