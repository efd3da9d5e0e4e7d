list(APPEND DEVICES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/PeerChangeJournalTest.cpp
)
