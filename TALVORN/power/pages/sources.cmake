list(APPEND POWER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PowerPageColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PowerPageText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LidAwakeStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleepSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSessionRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeSessionsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakeControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepAwakePageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatteryPageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemPageV2.cpp
)
