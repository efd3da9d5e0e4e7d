# The window views that read the application model itself build into the application.
list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowActionFeedbackView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowShortcutNotice.cpp
)
list(APPEND APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/WindowBatchControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBatchEditor.cpp
)
