list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AudioConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileToolsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundConverterController.cpp
)
