list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/VideoFixtures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickConverterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickMediaTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoQuickSoundTracksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoStudioViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolInspectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoToolsViewTest.cpp
)
