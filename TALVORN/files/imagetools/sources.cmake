list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreparedImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageQualityFitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageInputSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageToolController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageStudioView.cpp
)
