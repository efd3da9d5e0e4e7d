list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoritesArchiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FinderRevealServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoritesControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderFavoritesViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FavoritesSettingsSectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderLibraryPagesTest.cpp
)
