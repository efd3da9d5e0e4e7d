list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCollectionEditorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPictureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTextFavoriteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextClipboardFavoriteViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCopyReviewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPreferencesViewTest.cpp
)
