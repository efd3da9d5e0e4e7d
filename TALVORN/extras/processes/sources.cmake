list(APPEND EXTRAS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProcessController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessSampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessTableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessesWindow.cpp
)
