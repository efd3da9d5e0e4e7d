list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateFileReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateFolderListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateGroupRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateReadAhead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateReportDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicateView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileNameText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DuplicatesWorkspace.cpp
)
