list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Defaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultsFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultsJsonCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultsRowCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultsSqlite.cpp
)
