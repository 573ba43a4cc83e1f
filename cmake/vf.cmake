# Helpers shared by the subsystem folders.

# vf_library(<name> DEPS <libs...>): one static library per folder, built from
# every .cpp in the folder; its headers are included as <folder>/<file>.h.
function(vf_library name)
  # OPTIMIZED: the tests' own code does heavy work (an oracle, a sweep over
  # every contour) and keeps the build type's optimisation.
  cmake_parse_arguments(ARG "OPTIMIZED" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vf_test(<subsystem> [OPTIMIZED] DEPS <libs...>): one GoogleTest executable per
# test folder, registered with CTest under the prefix "<subsystem>.". The
# tests' own code is compiled without optimisation unless OPTIMIZED says it
# does heavy work itself (an oracle, a sweep over every contour).
function(vf_test sub)
  cmake_parse_arguments(ARG "OPTIMIZED" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${sub}")
  string(REPLACE "/" "." prefix "${sub}")
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vf_testsupport GTest::gtest GTest::gtest_main)
  if(NOT VF_OPTIMIZE_TEST_CODE AND NOT ARG_OPTIMIZED)
    target_compile_options(${exe} PRIVATE -O0)
  endif()
  gtest_discover_tests(${exe} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
