list(APPEND APPS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AppsExtrasController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlatpakPackages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomebrewPackages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LeftoverFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LeftoversSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageCommandRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackagesSection.cpp
)
