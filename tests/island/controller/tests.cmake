list(APPEND ISLAND_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/IslandModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandDesktopPlatformTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandSwipeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandFeedsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncomingCallAtspiX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandPanelX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CallKeysX11Test.cpp
)
