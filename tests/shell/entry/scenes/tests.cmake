list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AcknowledgementsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ActionMenuStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppMoverTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoundedPanelBodyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeModeBannerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneBridgeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScenesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TourTruthTest.cpp
)
