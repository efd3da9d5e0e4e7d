list(APPEND PLATFORM_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesDBusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesGnomeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesX11Test.cpp
)
