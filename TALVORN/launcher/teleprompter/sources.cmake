list(APPEND LAUNCHER_TELEPROMPTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterStrip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterVoiceListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterWords.cpp
)
