list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterImportTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterStripTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterStripX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TeleprompterVoiceTest.cpp
)
