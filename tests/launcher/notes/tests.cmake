list(APPEND LAUNCHER_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ColorPickerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorPickerCardTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotesStoreFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotesPageTest.cpp
)
