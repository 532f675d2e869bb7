# Included by the top-level CMakeLists.txt. When clang is there, the fuzz targets of this folder are built with
# it as a project of their own in <build>/fuzz, and each runs as a short repeatable test: a fixed seed, a fixed
# number of runs from its seed corpus (run-fuzz.sh). KORVEX_FUZZ=OFF leaves them out.
option(KORVEX_FUZZ "Build the fuzz targets with clang and run them briefly as tests" ON)
if(NOT KORVEX_FUZZ)
  return()
endif()
find_program(KORVEX_CLANG NAMES clang clang-14)
find_program(KORVEX_CLANGXX NAMES clang++ clang++-14)
if(NOT KORVEX_CLANG OR NOT KORVEX_CLANGXX)
  message(STATUS "clang not found: the fuzz tests are left out")
  return()
endif()
cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
set(KORVEX_FUZZ_JOBS ${_cores} CACHE STRING "parallel jobs of the fuzz targets' build")

include(ExternalProject)
set(_fuzz_args -DCMAKE_C_COMPILER=${KORVEX_CLANG} -DCMAKE_CXX_COMPILER=${KORVEX_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if(CCACHE_PROGRAM)
  list(APPEND _fuzz_args -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE_PROGRAM} -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
endif()
set(KORVEX_FUZZ_BUILD_DIR ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(korvex_fuzz
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/testing/fuzz
  BINARY_DIR ${KORVEX_FUZZ_BUILD_DIR}
  CMAKE_ARGS ${_fuzz_args}
  BUILD_COMMAND ${CMAKE_COMMAND} --build . -j ${KORVEX_FUZZ_JOBS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

# Runs per target: about 18 s for the first four one after the other.
set(_runs_ini 15000)
set(_runs_sqldialect 100000)
set(_runs_branding 40000)
set(_runs_evaluator 15000)
set(_runs_designloader 3000)
set(_runs_markuptag 40000)
set(_runs_rtfreader 40000)
foreach(_target IN ITEMS ini sqldialect branding evaluator designloader markuptag rtfreader)
  add_test(NAME fuzz.${_target}
           COMMAND ${CMAKE_SOURCE_DIR}/testing/fuzz/run-fuzz.sh --build ${CMAKE_BINARY_DIR} --runs ${_runs_${_target}} ${_target})
  set_tests_properties(fuzz.${_target} PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_HASH_SEED=0")
endforeach()
