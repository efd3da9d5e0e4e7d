list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KeychainSecretService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../testing/FakeKeychain.cpp
)
