# The disk space analyser, part of the files library: it resolves folder references and walks with the
# output layer's descriptor calls.
list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DiskSpaceController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskSpaceScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskSpaceView.cpp
)
