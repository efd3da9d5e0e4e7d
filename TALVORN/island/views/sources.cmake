list(APPEND ISLAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IslandActivityTint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchLayoutDraft.cpp
)
