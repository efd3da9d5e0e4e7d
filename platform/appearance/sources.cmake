list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Appearance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppearancePortal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeAppearance.cpp
)
