# Helpers shared by the subsystem folders.

# Unity builds: the libraries and test programs are compiled in batches of
# VF_UNITY_BATCH_SIZE source files, each batch one unit, so that the shared
# headers are parsed once a batch instead of once a file. Every file of a
# batch shares its anonymous namespace, its file-level statics, its macros
# and its using-directives with the files before it, so:
#   - give helpers in anonymous namespaces names that say whose they are
#     (GPOSMarkPeerScript, not Peer; cLookupGlyphs, not cGlyphs;
#     TReaderFontCase, not TFontCase), or move a helper that several files
#     need into tests/support (fixtures.h has the file, hex and byte helpers);
#   - #undef a macro a file defines for its own use; a using-directive
#     (`using namespace test;`), even inside the anonymous namespace, reaches
#     the files after it, so a helper of a later file must not hide or
#     collide with the names it brings in;
#   - a file that cannot share a unit opts out:
#       set_source_files_properties(file.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Which files share a batch changes as files are added, so check a whole
# folder at once: -DVF_UNITY_BATCH_SIZE=0 makes each library a single unit (a
# test program is one already, VF_TEST_UNITY_BATCH_SIZE being 0).
# -DVF_UNITY_BUILD=OFF compiles every file by itself, for quick edit-build
# cycles on a few files; CI and the default build use batches.
# vf_unity_build(<target> [TEST]): TEST, a test program compiled without
# optimisation, batched by VF_TEST_UNITY_BATCH_SIZE.
function(vf_unity_build target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(VF_UNITY_BUILD)
    set(batch ${VF_UNITY_BATCH_SIZE})
    if(ARG_TEST)
      set(batch ${VF_TEST_UNITY_BATCH_SIZE})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${batch})
    # A test program's units take up to 2.5 GB each: at most as many are
    # compiled at once as the memory holds (vf_test_units, CMakeLists.txt).
    if(ARG_TEST)
      set_target_properties(${target} PROPERTIES JOB_POOL_COMPILE vf_test_units)
    endif()
  endif()
endfunction()

# vf_optimized_sources(<target> <files...>): the few files of a test program
# compiled without optimisation that do heavy work themselves (an oracle
# sweeping every pixel of large rasters) keep the build type's optimisation;
# each is compiled by itself, outside the program's unit.
function(vf_optimized_sources target)
  if(VF_OPTIMIZE_TEST_CODE)
    return()
  endif()
  # The build type's own -O flag, given after the program's -O0.
  set(opt "")
  foreach(config Debug Release RelWithDebInfo MinSizeRel)
    string(TOUPPER ${config} upper)
    string(REGEX MATCH "-O[0-9a-z]*" flag "${CMAKE_CXX_FLAGS_${upper}}")
    if(flag)
      list(APPEND opt "$<$<CONFIG:${config}>:${flag}>")
    endif()
  endforeach()
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
                              COMPILE_OPTIONS "${opt}" SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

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
  vf_unity_build(${name})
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
  # The scratch user folders join each program as a source of its own: an
  # object in the support library that nothing calls would not be linked.
  add_executable(${exe} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/scratchhome.cpp)
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vf_testsupport GTest::gtest GTest::gtest_main)
  if(NOT VF_OPTIMIZE_TEST_CODE AND NOT ARG_OPTIMIZED)
    target_compile_options(${exe} PRIVATE -O0)
  endif()
  vf_unity_build(${exe} TEST)
  gtest_discover_tests(${exe} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
