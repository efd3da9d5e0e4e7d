list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleBookTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleCrashTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleFilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRuleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRulesViewTest.cpp
)
