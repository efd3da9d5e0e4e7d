list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SwitcherInputXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeSwitcherInput.cpp
)
