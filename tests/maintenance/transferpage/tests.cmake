list(APPEND MAINTENANCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationTransferViewTest.cpp
)
