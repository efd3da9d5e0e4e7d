list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleBook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleWatchClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRulesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RulesPageV2.cpp
)
