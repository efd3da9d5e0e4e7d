list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FakeDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SameDefaultsValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeNotifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeProcessLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeApplicationIdentity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeKeyListener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeKeySender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakePasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeWindowSystem.cpp
)
