list(APPEND ISLAND_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/IslandViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandMarksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandTabsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandShelfTabTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandMirrorTabTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandOpenViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchLayoutDraftTest.cpp
)
