list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleApplicationPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRulesView.cpp
)
