list(APPEND LAUNCHER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TextActionError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionsController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRecipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRecipeCharacters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRecipeConversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRecipeEncodings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRecipeNumbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextSearchSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextTransform.cpp
)
