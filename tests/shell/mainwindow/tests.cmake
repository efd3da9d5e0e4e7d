list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AwakeBadgeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardRowsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPageRowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterfacePreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterfaceSettingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavigationRouterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageHeaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSurfacesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidebarOutlineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornDestinationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornSidebarTest.cpp
)
