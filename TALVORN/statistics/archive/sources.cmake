list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ExportFormatting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalHistoryStore.cpp
)
