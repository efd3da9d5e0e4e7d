list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSessionDraftTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSessionEditorTest.cpp
)
