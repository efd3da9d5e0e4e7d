list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowActionFeedbackView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowShortcutNotice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeyRefusalNotice.cpp
)
list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowBatchControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBatchEditor.cpp
)
