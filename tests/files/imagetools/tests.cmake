list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolsCodecTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageQualityFitterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageStudioViewTest.cpp
)
