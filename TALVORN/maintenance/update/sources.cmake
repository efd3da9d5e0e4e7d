list(APPEND MAINTENANCE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AppInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticSources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagnosticsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HangRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HangWatchdogState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HangWatchdog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Release.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateFailure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateInstaller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateManifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateSettingsGroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateSignature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateWindowView.cpp
)
