list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DictatedTextShapingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationControllerTest.cpp
)
