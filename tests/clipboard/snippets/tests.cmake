list(APPEND CLIPBOARD_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmojiTypingXTestTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetArchiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetExpanderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetExpansionXTestTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XtermTyping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetTemplateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetTypingBufferTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnippetViewsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypedReplacementCallersTest.cpp
)
