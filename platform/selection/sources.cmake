list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SelectionReaderAtspi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionReaderXcb.cpp
)
