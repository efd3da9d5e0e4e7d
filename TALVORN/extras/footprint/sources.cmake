list(APPEND EXTRAS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OwnFootprintMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnFootprintView.cpp
)
