# The task monitor's records.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TrackedTask.cpp
)
