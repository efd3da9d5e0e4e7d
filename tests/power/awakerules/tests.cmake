list(APPEND POWER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AwakeRulesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AwakeSystemSamplerTest.cpp
)
