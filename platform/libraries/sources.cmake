# The libraries themselves are opened when first needed (platform/libraries/SystemLibrary.h): the
# keyring's, OpenSSL's for the digests and sealing of several tools, FFmpeg's for sound and video,
# libarchive's for the archives, and GIO's for the desktop's settings.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SystemLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CryptoLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FFmpegLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GSettingsBoolean.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramModule.cpp
)
# TALVORN's own modules (ProgramModule.h) are found from the program's folder by the relative path the
# build tree and the install rules share.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ProgramModule.cpp PROPERTIES
  COMPILE_DEFINITIONS "TALVORN_MODULE_DIR=\"${TALVORN_MODULE_DIR}\"")
