list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDetail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardDetail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplaysDetail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloatingPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeDetail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NowList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuBarPanelView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelDetailView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelFaceStage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelSectionTitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundDetail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsDetail.cpp
)
