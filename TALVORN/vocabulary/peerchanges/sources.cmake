list(APPEND VOCABULARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PeerChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerChange.h
  ${CMAKE_CURRENT_LIST_DIR}/PeerChangeAdapter.h
  ${CMAKE_CURRENT_LIST_DIR}/PeerChangeJournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeerChangeJournal.h
)
