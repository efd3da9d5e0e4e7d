list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/TextTransformTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionServicesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionsControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextActionsViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextRecipeTest.cpp
)
