list(APPEND CRAWLER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProgramCrawlX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlFindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlVisits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlStepsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../files/video/VideoFixtures.cpp
)
# A media player in a process of its own beside the crawled program, answering while the crawler blocks.
add_executable(talvorn_crawl_player ${CMAKE_CURRENT_LIST_DIR}/CrawlPlayerProgram.cpp ${CMAKE_CURRENT_LIST_DIR}/../devices/media/FakeMprisPlayer.cpp)
target_include_directories(talvorn_crawl_player PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(talvorn_crawl_player PRIVATE Qt6::Core Qt6::DBus)
talvorn_set_warnings(talvorn_crawl_player)
