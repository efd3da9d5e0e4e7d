list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameMatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowManagementResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActivationResult.cpp
)
