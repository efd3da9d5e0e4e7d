list(APPEND AUTOMATION_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataExportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataReportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelStoreLocatorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataViewTest.cpp
)
