list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VideoBoxReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoLocalInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickChoices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickEncoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickMedia.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoPlayback.cpp
)

# Qt Multimedia is reached through VideoMedia.h, in the module that ../CMakeLists.txt builds.
