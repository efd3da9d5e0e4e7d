list(APPEND ISLAND_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/IslandModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandCallTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandPanelX11Test.cpp
)
