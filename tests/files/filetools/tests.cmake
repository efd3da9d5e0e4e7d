list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AudioConverterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundRemoverTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileRecipeRunnerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSizeLimitPickerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileToolsPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundConverterControllerTest.cpp
)
