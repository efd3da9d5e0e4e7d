# The terminal connection: the report inbox, its records, the controller with its report worker, and
# the settings section and task context of the Tasks page; the Codex thread links with their views; task
# notifications, their settings and the receiver of clicks on the application's notifications.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TaskCodexContextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCodexDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCodexOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandContextView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandInbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskCommandWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNavigationController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNavigationSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotificationSettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskNotifyCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalTaskCard.cpp
)
