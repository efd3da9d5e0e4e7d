list(APPEND LAUNCHER_SELECTIONBAR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SelectionAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionBarView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextServiceKeys.cpp
)
