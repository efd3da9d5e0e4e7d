list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/PDFFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolOptimizerTest.cpp
)
