list(APPEND WINDOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherApplication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherEnums.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherWindowCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherPreferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherWindowFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherPanelLayout.cpp
)
