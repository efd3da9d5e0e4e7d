list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevicesTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilesTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotesTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotsTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OCRTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionsTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TodoTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolRegistrations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsTool.cpp
)
