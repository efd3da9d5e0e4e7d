# libpocketsphinx is opened when speech is first recognised (platform/libraries/SystemLibrary.h); its
# headers need sphinxbase's folders, which would part the target from the shared precompiled header, so
# they reach the one backend file only.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SpeechRecognizerPocketSphinx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeSpeechRecognizer.cpp
)
