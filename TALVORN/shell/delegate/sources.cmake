list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AllowPermissionButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitCoordinator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitReview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitReviewAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitUnsavedWork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsTerminationDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusItemController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusItemMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemPermissionController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayPresence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ValueItemsSurface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delegate.qrc
)
