list(APPEND CLIPBOARD_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RaycastExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RaycastExportKeys.cpp
)
# scrypt runs Salsa20/8 half a million times over a 16 MiB table per passphrase tried: unoptimised, as in
# a debug build, that alone takes seconds.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/RaycastExportKeys.cpp PROPERTIES COMPILE_OPTIONS "-O2"
  # A header precompiled without optimisation cannot serve an optimised file.
  SKIP_PRECOMPILE_HEADERS ON)
