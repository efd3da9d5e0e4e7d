list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityTreeAtspi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessibilityTrustX11.cpp
)
