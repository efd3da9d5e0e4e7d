list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakePredicateKind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakePredicate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeSystemConditions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeTrigger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeRuleStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeSystemSampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableAwakePredicate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableAwakeRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeRulesSettingsSection.cpp
)
