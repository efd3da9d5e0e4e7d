list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ShelfEditorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfHandoffViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfOutputReviewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfPanelTest.cpp
)
