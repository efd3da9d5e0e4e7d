list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AboutView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActionMenuState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppMover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppMoverAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationMenuCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleVerifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfirmRestart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoundedPanelBody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeModeBanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneBridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenes.qrc
)
