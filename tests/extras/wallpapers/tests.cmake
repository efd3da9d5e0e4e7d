list(APPEND EXTRAS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPicturesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperThumbnailsTest.cpp
)
