list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CapturePreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureMetadataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDetailsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureThumbnailsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureLibraryCrashTest.cpp
)
