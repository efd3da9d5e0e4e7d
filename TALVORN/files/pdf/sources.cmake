list(APPEND FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PDFDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFStudioView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolOptimizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PDFToolsView.cpp
)

# qpdf itself is reached through PDFStructure.h, in the module that ../CMakeLists.txt builds (not under
# Clang, whose build of qpdf's headers fails: see there).
# Qt PDF is reached through PDFRendering.h, in a module of its own built there too.
