# The libraries themselves are opened when first needed (platform/libraries/SystemLibrary.h): the
# keyring's, OpenSSL's for the digests and sealing of several tools, FFmpeg's for sound and video, and
# GIO's for the desktop's settings.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SystemLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CryptoLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FFmpegLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GSettingsBoolean.cpp
)
