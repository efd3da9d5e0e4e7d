list(APPEND CRAWLER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ProgramCrawlX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlFindings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrawlVisits.cpp
)
