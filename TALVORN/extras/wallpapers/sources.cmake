list(APPEND EXTRAS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperThumbnails.cpp
)
