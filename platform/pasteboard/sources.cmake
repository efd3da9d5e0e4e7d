list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DragPasteboardXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasteboardXcb.cpp
)
