list(APPEND MAINTENANCE_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DictationSceneTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlowLayoutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingControllerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingPresetTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingViewTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TourScenesTest.cpp
)
