list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPictureLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCollectionEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardTextFavorite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextClipboardFavoriteView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardCopyReview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardPreferencesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardSheet.cpp
)
