list(APPEND AUTOMATION_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProfileAudioEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfilesPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfileControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfileStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileImportTest.cpp
)
