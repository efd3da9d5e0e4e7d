list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProcProcessTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActivationRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActivationReply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActivationChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunningApplicationsProc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RootPropertyWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowActivationXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeRunningApplications.cpp
)
