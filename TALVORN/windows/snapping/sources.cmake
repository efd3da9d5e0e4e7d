list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EdgeSnapZone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HapticFeedbackPolicy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackpadHaptics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapPreviewSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapPreviewView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EdgeSnapService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapZoneMap.cpp
)
