list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RadialCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialActionRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialRingView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialSymbolPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialItemEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialRingEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RadialPage.cpp
)
