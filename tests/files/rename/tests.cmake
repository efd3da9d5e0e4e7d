list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameCrashTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenamePlanningTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenameRecordStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenameViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemRenameFilesTest.cpp
)
