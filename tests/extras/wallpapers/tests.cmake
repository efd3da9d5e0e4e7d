list(APPEND EXTRAS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/StudioOutputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioRecipeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioRendererTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperDesktopTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPicturesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperStudioCardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperThumbnailsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpapersPageTest.cpp
)
