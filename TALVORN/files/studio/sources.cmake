list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StudioChips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioDone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioKit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioSaveBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioStep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioTile.cpp
)
