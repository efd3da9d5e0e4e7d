list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPictureDrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesGnome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesPlasma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesX11.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopPicturesXfce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeDesktopPictures.cpp
)
