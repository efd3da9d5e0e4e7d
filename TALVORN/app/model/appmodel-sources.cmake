list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AppModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelLaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelModules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelSleep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelShortcuts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindowActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWorkspaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindowExtras.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelPower.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelClipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelSwitcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherShortcutOwner.cpp
)
