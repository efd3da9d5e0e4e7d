# The terminal connection: the report inbox, its records, the controller with its report worker, and
# the settings section and task context of the Tasks page.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TaskCodexDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandContextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandInbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationEvent.cpp
)
