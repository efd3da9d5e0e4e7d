list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveOperations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchivePreviewModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveSelectableText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStudioView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchivesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveTrashing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtherArchiveError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtherArchiveListing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZIPBuildState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZIPContents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZIPFormat.cpp
)
