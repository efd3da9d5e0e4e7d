list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveEntryPathsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveOutputWriterCrashTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveOutputWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileToolRunnerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderScanRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HiddenOutputFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateFileStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotErrorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenshotExportingTest.cpp
)
