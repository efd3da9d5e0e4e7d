list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TuckEdge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPaletteChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MiniScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPaletteChip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPaletteView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowSlide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasControllerTucking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasSection.cpp
)
