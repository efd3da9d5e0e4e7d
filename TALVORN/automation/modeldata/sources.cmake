list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelStoreLocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDataView.cpp
)
