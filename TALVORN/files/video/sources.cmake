list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VideoBoxReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickMedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolInfo.cpp
)
