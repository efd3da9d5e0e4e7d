list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PowerFlowReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerFlowNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerFlowText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerFlowLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerFlowView.cpp
)
