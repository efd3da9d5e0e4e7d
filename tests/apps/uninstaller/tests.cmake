list(APPEND APPS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/UninstallControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UninstallEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UninstallRecordsTest.cpp
)
