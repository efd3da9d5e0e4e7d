list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPaletteViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowExtrasSectionTest.cpp
)
