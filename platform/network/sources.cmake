list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Addresses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkPathNetworkManager.cpp
)
