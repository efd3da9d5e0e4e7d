# The technical diary page draws its cards as the main window's titled surfaces, so it builds into the
# application library.
list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SleepDiagnosticsView.cpp
)
