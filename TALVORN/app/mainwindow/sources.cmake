list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MainWindowView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavigationRouter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornDestination.cpp
)
