list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherPreferencesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherWindowFilterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherPanelLayoutTest.cpp
)
list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowSwitcherControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherSheetViewTest.cpp
)
list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/WindowSwitcherX11Test.cpp
)
