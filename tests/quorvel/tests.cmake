list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SmcAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelperFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargePolicyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanRegulatorTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargeHardwareTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FanHardwareTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargeDaemonTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FanDaemonTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ChargeListenerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NVMeHealthLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerAuthorityPolkitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerVerifierTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FakeLogin1.h
  ${CMAKE_CURRENT_LIST_DIR}/PowerEventsLogindTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/QuorvelProcessTest.cpp
)
list(APPEND QUORVEL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SleepGuardDaemonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepGuardLogindTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemChargeLimitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupToolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompetingToolsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChargeListenerActorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/ThresholdFixture.h
  ${CMAKE_CURRENT_LIST_DIR}/support/ScriptedSleepSetting.h
  ${CMAKE_CURRENT_LIST_DIR}/support/DBusMock.h
)
