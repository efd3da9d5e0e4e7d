list(APPEND EXTRAS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WallpaperPreferences.cpp
)
