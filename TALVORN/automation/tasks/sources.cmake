# The task monitor's records and its controller.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TaskMonitorController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackedTask.cpp
)
