list(APPEND EXTRAS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AppearanceSlot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayWallpaperCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioRecipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperStudioCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPageLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallpapersPageV2.cpp
)
