list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapturePreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMetadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryScope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibrarySort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureFolderFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureFolderWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureContentReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureReminders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDetailsView.cpp
)
