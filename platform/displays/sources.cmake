list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayServerRandr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Edid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RandrOutputProperty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdcBusLinux.cpp
)
