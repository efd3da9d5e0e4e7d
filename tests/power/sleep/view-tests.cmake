# The diary's pages read the application model's titled surfaces and pages, so their tests are in the
# application's test program.
list(APPEND APP_TESTS ${CMAKE_CURRENT_LIST_DIR}/SleepPagesTest.cpp)
