list(APPEND APPS_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AppInventoryControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppInventoryReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppInventoryViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppUpdateCheckTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppUpdateRoutesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InventoryCSVTest.cpp
)
