list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArrangeHintService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArrangeHintCell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArrangeHintView.cpp
)
