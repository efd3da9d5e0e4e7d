# The one connection to the session bus every tool takes, made again when the bus comes back.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SessionBus.cpp
)
