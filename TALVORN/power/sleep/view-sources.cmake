list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticsView.cpp
)
