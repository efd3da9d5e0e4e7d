list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoritesArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableFavorite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FavoritesSettingsSection.cpp
)
list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FinderRevealService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileManagerRevealDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoritesController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoriteEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoritesView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderManagerView.cpp
)
