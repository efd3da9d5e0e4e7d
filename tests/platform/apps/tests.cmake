list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DesktopEntryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopEntryIndexTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcApplicationReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationIdentityLinuxTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPropertyReaderXcbTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/X11ClientStartsX11Test.cpp
)
