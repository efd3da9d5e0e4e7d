list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VirtualKeyTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeyMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameKeyGrabs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeysXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeysUnsupported.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeHotKeys.cpp
)
