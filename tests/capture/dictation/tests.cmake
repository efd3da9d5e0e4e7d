list(APPEND CAPTURE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DictatedTextShapingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationSpeechSessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationSoundFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationSessionPulseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationInsertionX11Test.cpp
  # The terminal that reads one typed line, shared with the typing shortcuts' tests.
  ${CMAKE_CURRENT_LIST_DIR}/../../clipboard/snippets/XtermTyping.cpp
)
