list(APPEND STATISTICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarIconsSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarLookEditing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarLookEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarManagerPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarStrip.cpp
)
