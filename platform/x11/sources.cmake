list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/XcbConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XcbEventDispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaySession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compositing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PendingRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ForeignWindowDestruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XcbClientProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XcbKeyGrabs.cpp
)
