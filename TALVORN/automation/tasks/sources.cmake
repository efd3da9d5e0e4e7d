# The task monitor's records, its controller and its page.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TaskRowCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TasksPageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackedTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackedTaskEditor.cpp
)
