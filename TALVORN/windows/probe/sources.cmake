list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowVisibilityProbe.cpp
)
