list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchRenameView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenameOptionsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenamePlanning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenameRecordStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenameStudioView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemRenameFiles.cpp
)
