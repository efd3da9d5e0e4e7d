list(APPEND ISLAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IslandActivityTint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandBatteryPill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandDropView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandEditChip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandEditView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandFlow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandHeaderButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandOpenView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandTabButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IslandView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchLayoutDraft.cpp
)
