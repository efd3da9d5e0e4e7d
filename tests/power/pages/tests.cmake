list(APPEND SHELL_TESTS ${CMAKE_CURRENT_LIST_DIR}/PowerPagesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BatteryPageChargeLimitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryX11EndToEndTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../charge/ChargeLimitX11EndToEndTest.cpp)
