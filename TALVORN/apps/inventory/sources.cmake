list(APPEND APPS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AppImageFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppInventoryController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppInventoryReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppInventoryView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppListRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppUpdateChecker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppUpdateFetcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppUpdatePlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppUpdateResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppVersions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppcastParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaskCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlatpakUpdateSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstalledApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InventoryCSV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageKitUpdateSource.cpp
)
