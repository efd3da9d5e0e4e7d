list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationExclusionsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedWindowRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedWindowHost.h
)
