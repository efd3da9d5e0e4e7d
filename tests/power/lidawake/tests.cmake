list(APPEND POWER_TESTS ${CMAKE_CURRENT_LIST_DIR}/LidAwakeControllerTest.cpp)
list(APPEND POWER_TESTS ${CMAKE_CURRENT_LIST_DIR}/QuorvelLidAwakeServiceTest.cpp)
