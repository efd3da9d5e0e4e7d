list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapModifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SavedWindowRegion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameMatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActivationResult.cpp
)
