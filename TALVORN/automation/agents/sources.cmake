# What the coding agents leave on this computer: Claude Code's account file.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ClaudeAccountFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClaudeUsageRefresher.cpp
)
