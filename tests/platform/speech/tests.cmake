list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SpeechRecognizerPocketSphinxTest.cpp
)
