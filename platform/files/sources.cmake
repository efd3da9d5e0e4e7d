list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileWriting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmallFileReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrashFreedesktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MountTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovedItemSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileManagerDBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MailComposerPortal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeTrash.cpp
)
