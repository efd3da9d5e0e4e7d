# The output layer's sources: the library is made in this folder's CMakeLists.txt.
set(OUTPUT_SOURCES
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
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolScratch.cpp
)
