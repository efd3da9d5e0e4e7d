list(APPEND FILES_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveCreateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveStudioViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchivesViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtherArchiveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZIPContentsTest.cpp
)
