list(APPEND WINDOWS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/EdgeSnapZoneTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackpadHapticsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapPreviewViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EdgeSnapServiceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapZoneMapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EdgeSnapXTest.cpp
)
