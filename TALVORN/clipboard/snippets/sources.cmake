list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingTap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetEventTap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetExpander.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetExpansionPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetTypingBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextSnippet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypedReplacement.cpp
)
