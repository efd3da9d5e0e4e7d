list(APPEND CAPTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DictationPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictatedTextShaping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationLevel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationSoundFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationFileTranscriber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPlayback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationSpeechEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationSpeechListening.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationHUDState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationPill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationHUD.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictationController.cpp
)
