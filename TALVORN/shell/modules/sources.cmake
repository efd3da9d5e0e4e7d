list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModuleContentView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleDetailView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleHeader.cpp
)
