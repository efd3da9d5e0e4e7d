list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ControlTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestinationPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestinationPageRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterfacePreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterfaceSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarValueKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavigationRouter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchPresence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornGlyph.cpp
)
