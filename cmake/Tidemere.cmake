# Shared helpers for the module CMakeLists files.
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

# tidemere_library(<name> SOURCES ... [DEPS ...] [PUBLIC_LIBS ...])
# A static library whose include root is the repository root, so code
# includes "life/fish_school.h", "gpu/gpu.h" and so on.
function(tidemere_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A module with headers only (so far) still gives its include root.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS})
endfunction()

# tidemere_generated_files(OUTPUT <files> COMMAND <tool> <args> [DEPENDS ...] [COMMENT ...])
# The build step by which a content tool makes data files. When
# TIDEMERE_DATA_FROM names another build of the same sources (the sanitizer
# build names the release build, which scripts/build.sh brings up to date
# first), the files are copied from there instead of made again: the tools
# make byte-identical files in every build type, and fitting or painting
# them again under the sanitizers costs minutes of every test run. The
# tools are still built, for their tests.
function(tidemere_generated_files)
  cmake_parse_arguments(ARG "" "COMMENT" "OUTPUT;COMMAND;DEPENDS" ${ARGN})
  if(NOT TIDEMERE_DATA_FROM)
    add_custom_command(OUTPUT ${ARG_OUTPUT} COMMAND ${ARG_COMMAND} DEPENDS ${ARG_DEPENDS}
      COMMENT "${ARG_COMMENT}" VERBATIM)
    return()
  endif()
  set(copies)
  set(sources)
  foreach(output ${ARG_OUTPUT})
    file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${output})
    if(relative MATCHES "^\\.\\.")
      message(FATAL_ERROR "A generated file outside the build: ${output}")
    endif()
    get_filename_component(folder ${output} DIRECTORY)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${TIDEMERE_DATA_FROM}/${relative} ${output})
    list(APPEND sources ${TIDEMERE_DATA_FROM}/${relative})
  endforeach()
  add_custom_command(OUTPUT ${ARG_OUTPUT} ${copies} DEPENDS ${sources}
    COMMENT "${ARG_COMMENT} (from ${TIDEMERE_DATA_FROM})" VERBATIM)
endfunction()

# One precompiled header shared by every test executable of a build:
# GoogleTest and the standard headers the tests use are otherwise parsed
# again by each of the hundred test compiles. The header is made once by a
# small executable (executables are compiled position-independent the way
# the tests are, so the header fits them) and reused by each test.
set(TIDEMERE_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint>
  <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <optional> <set> <sstream>
  <string> <thread> <vector>)
function(tidemere_test_pch_host)
  if(TARGET tidemere_test_pch)
    return()
  endif()
  set(host ${CMAKE_BINARY_DIR}/tidemere_test_pch.cpp)
  file(CONFIGURE OUTPUT ${host} CONTENT "// Makes the tests' precompiled header.\n")
  add_executable(tidemere_test_pch ${host})
  # The compile options of the top folder, whichever folder defines the first test.
  get_directory_property(options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  set_target_properties(tidemere_test_pch PROPERTIES COMPILE_OPTIONS "${options}")
  set_target_properties(tidemere_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(tidemere_test_pch PRIVATE GTest::gtest GTest::gtest_main)
  tidemere_test_definitions(tidemere_test_pch)
  tidemere_test_optimisation(tidemere_test_pch)
  target_precompile_headers(tidemere_test_pch PRIVATE ${TIDEMERE_TEST_PCH_HEADERS})
  tidemere_test_compile_launcher(tidemere_test_pch)
endfunction()

# Test code is compiled with light optimisation in optimised builds: the
# code under test comes optimised from its libraries, and optimising the
# expanded assertions of a test file costs more compile time than the
# test ever runs.
function(tidemere_test_optimisation target)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Where a test finds the sources and the build.
function(tidemere_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    TIDEMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TIDEMERE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TIDEMERE_BIN_DIR="${TIDEMERE_BIN_DIR}")
  # Most tests get _REENTRANT from the pkg-config flags of the libraries
  # they link; all have it, so one precompiled header fits every test.
  if(NOT WIN32)
    target_compile_definitions(${target} PRIVATE _REENTRANT)
  endif()
endfunction()

# ccache reuses results of compiles that use a precompiled header only when
# told that the header's macros and time stamps are its own concern.
function(tidemere_test_compile_launcher target)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# Mesa's shader cache for the tests, keyed by the shader texts and the
# driver: shared by every build that can write the common cache, so the
# sanitizer build and later clean builds find the programs already compiled
# (a cold start costs every program run seconds of shader compiling), else
# one per build.
set(TIDEMERE_MESA_CACHE ${CMAKE_BINARY_DIR}/mesa-cache)
if(TIDEMERE_CACHE)
  execute_process(COMMAND sh -c "mkdir -p \"$1\" 2>/dev/null && test -w \"$1\"" sh ${TIDEMERE_CACHE}/mesa
    RESULT_VARIABLE mesa_cache_unwritable OUTPUT_QUIET ERROR_QUIET)
  if(mesa_cache_unwritable EQUAL 0)
    set(TIDEMERE_MESA_CACHE ${TIDEMERE_CACHE}/mesa)
  endif()
endif()

# tidemere_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [ENV ...])
# One GoogleTest executable registered with CTest, run from the build tree.
function(tidemere_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tidemere_test_pch_host()
  tidemere_test_optimisation(${name})
  # A folder with compile options of its own (the optimised tools of the
  # sanitizer build) cannot use a header made without them.
  get_directory_property(root_options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  get_directory_property(options COMPILE_OPTIONS)
  if(options STREQUAL root_options)
    target_precompile_headers(${name} REUSE_FROM tidemere_test_pch)
    # GCC 12 inlines std::string from the precompiled header differently
    # and then reports its known false -Warray-bounds / -Wstringop-overflow
    # on string concatenation (fixed in GCC 13); the tests' real bounds are
    # checked by the sanitizers.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endif()
  tidemere_test_compile_launcher(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  tidemere_test_definitions(${name})
  add_test(NAME ${name} COMMAND ${name} ${TIDEMERE_TEST_ARGS_${name}})
  set(env "MESA_SHADER_CACHE_DIR=${TIDEMERE_MESA_CACHE}"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan-suppressions.txt" ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  set(cost 1)
  if(DEFINED TIDEMERE_TEST_COST_${name})
    set(cost ${TIDEMERE_TEST_COST_${name}})
  endif()
  # A hung test fails after ten minutes (the slowest take about one and a
  # half on two cores under the sanitizers) instead of CTest's 25.
  set_tests_properties(${name} PROPERTIES COST ${cost} TIMEOUT 600)
endfunction()

# tidemere_glob_tests(<module> [DEPS ...] [ENV ...])
# One test executable per tests/<module>/*_test.cpp file, named
# <module>_<stem>, so modules shared by several people build independently.
function(tidemere_glob_tests module)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    # The Windows build runs only the tests that mean something there.
    if(DEFINED TIDEMERE_WINDOWS_TESTS AND NOT ${module}_${stem} IN_LIST TIDEMERE_WINDOWS_TESTS)
      continue()
    endif()
    tidemere_test(${module}_${stem} SOURCES ${src} DEPS ${ARG_DEPS} ENV ${ARG_ENV} LABELS ${ARG_LABELS})
  endforeach()
endfunction()

# The module libraries that exist in this configure, for links that want
# "whatever is there" (the executable, fuzz targets).
function(tidemere_existing_modules out)
  set(result)
  foreach(name ${ARGN})
    if(TARGET ${name})
      list(APPEND result ${name})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
