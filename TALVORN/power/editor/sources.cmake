list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSessionDraft.cpp
)
list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTargetOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSessionEditor.cpp
)
