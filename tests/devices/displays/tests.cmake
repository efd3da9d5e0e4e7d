list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DisplayRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayChangesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayServerRandrTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdcTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExtraBrightnessControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryReportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareDimmingOverlayX11Test.cpp
)
