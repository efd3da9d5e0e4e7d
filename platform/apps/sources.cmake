list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopEntryCatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopEntryIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcApplicationReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPropertyReaderXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11ClientStarts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationIdentityLinux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilesInUse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnixSocketTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UrlSchemeHandlersGio.cpp
)
