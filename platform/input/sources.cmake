list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CaretLocatorAtspi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlobalInputXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HyperKeyXkb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InjectionLedger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyDefinition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyGuardXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyListenerXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeySenderXtest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointerDevicesXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideButtonsXcb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WheelDevicesEvdev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XcbWindowFacts.cpp
)
