list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AudioConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundRemover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRecipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRecipeRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSizeLimitPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileToolsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecipeTile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundConverterController.cpp
)
