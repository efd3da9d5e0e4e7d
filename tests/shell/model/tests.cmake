list(APPEND SHELL_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/AppModelBatteryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelFansStatisticsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelHotKeysX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelLaunchTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelScreenshotsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelModulesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelRadialTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelShortcutsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindowActionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindowExtrasTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWindowsX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppModelWorkspacesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalSettingsStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornModuleTest.cpp
)
