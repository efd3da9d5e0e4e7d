list(APPEND SHELL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NotchActivitiesCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchCallPermissionHint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchDropTilesCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchExtrasCard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchOrderList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchOrderRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchPageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchPermissionOption.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchPolledFlag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchSettingsLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NotchTabOrderCard.cpp
)
