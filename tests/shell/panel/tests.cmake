list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardDetailTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaysDetailTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatingPanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeDetailTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarPanelViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarPanelX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelRowsTest.cpp
)
