list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolScratch.cpp
)
