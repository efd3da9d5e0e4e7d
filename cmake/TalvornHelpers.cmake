# Shared build settings for every TALVORN target.

# The precompiled header is built once, on talvorn_pch, and reused by every library and test.
set(TALVORN_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray>
  <QtCore/QVariant> <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonArray>
  <QtCore/QHash> <QtCore/QList> <QtCore/QMap> <QtCore/QSet> <QtCore/QDateTime>
  <QtCore/QPointer> <QtCore/QTimer> <QtCore/QUuid>
  <expected> <functional> <memory> <optional> <string> <vector> <map> <set>)

function(talvorn_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TALVORN_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

add_library(talvorn_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/pch.cpp")
target_link_libraries(talvorn_pch PUBLIC Qt6::Core)
target_precompile_headers(talvorn_pch PRIVATE ${TALVORN_PCH_HEADERS})
set_target_properties(talvorn_pch PROPERTIES AUTOMOC OFF)

function(talvorn_use_pch target)
  target_precompile_headers(${target} REUSE_FROM talvorn_pch)
endfunction()

# talvorn_add_library(<group> SOURCES ... DEPENDS ...)
# Makes the static library talvorn_<group> with the alias talvorn::<group>.
function(talvorn_add_library group)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target talvorn_${group})
  add_library(${target} STATIC ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/cmake/anchor.cpp")
  add_library(talvorn::${group} ALIAS ${target})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  talvorn_set_warnings(${target})
  talvorn_use_pch(${target})
endfunction()

# talvorn_add_test(<name> SOURCES ... DEPENDS ...): one GoogleTest program per group.
function(talvorn_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/cmake/anchor.cpp")
  target_link_libraries(${name} PRIVATE talvorn_testsupport ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  talvorn_set_warnings(${name})
  talvorn_use_pch(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TALVORN_SHOTS_DIR=${PROJECT_BINARY_DIR}/shots")
endfunction()
