# Helpers shared by the subsystem folders.

# Precompiled headers: the standard headers most units include, and GoogleTest
# for the tests, are parsed once per target instead of once per unit.
# VF_PCH=OFF builds without them (to check that every file includes what it
# uses).
option(VF_PCH "Precompile the common standard headers and GoogleTest" ON)
set(VF_PCH_HEADERS <algorithm> <cstdint> <memory> <string> <vector>)
set(VF_TEST_PCH_HEADERS ${VF_PCH_HEADERS} <gtest/gtest.h>)

# vf_library(<name> DEPS <libs...>): one static library per folder, built from
# every .cpp in the folder; its headers are included as <folder>/<file>.h.
function(vf_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${name} PUBLIC VF_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(VF_PCH)
    target_precompile_headers(${name} PRIVATE ${VF_PCH_HEADERS})
  endif()
endfunction()

# vf_test(<subsystem> DEPS <libs...>): one GoogleTest executable per test folder,
# registered with CTest under the prefix "<subsystem>.".
function(vf_test sub)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${sub}")
  string(REPLACE "/" "." prefix "${sub}")
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vf_testsupport GTest::gtest GTest::gtest_main)
  # Every test executable shares the support library's precompiled header.
  if(VF_PCH)
    target_precompile_headers(${exe} REUSE_FROM vf_testsupport)
  endif()
  gtest_discover_tests(${exe} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
