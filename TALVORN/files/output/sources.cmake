# The output layer: the identity stamps, destinations, path rules, errors and the transactional writer
# that every file tool writes through. Its own library, so the capture tools link it alone.
set(FILES_OUTPUT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveCreatePlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveEntryPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileSink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveOutputWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveWorkingNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExactJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileOpsLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiddenOutputFile.cpp
)
