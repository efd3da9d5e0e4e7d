list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ShelfEditors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfFileDrag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfManagerView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfOutputReview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfPageHandoff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfPageSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfReviewPieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShelfToolReviewView.cpp
)
