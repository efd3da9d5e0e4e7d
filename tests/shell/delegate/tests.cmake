list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AllowPermissionButtonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NothingOnScreenX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitCoordinatorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitReviewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsTerminationDelegateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusItemControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemPermissionControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ValueItemsSurfaceTest.cpp
)
