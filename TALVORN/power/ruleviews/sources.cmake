list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AwakePredicateEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeSystemConditionsEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleApplicationPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRulesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeScheduleEditor.cpp
)
