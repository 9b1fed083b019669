# Shared CMake functions of the Orbica build.

# Adds each named folder that has a CMakeLists.txt.
function(orbica_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt, in name order.
function(orbica_add_all_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# orbica_add_gtest(NAME name SOURCES a.cpp... [LIBS lib...] [LABELS l...])
# A GoogleTest executable; each test case becomes a CTest test when run.
function(orbica_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    ORBICA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORBICA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORBICA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The labels go in as one property value: its ";" must survive the
  # PROPERTIES list.
  string(REPLACE ";" "\\;" labels "unit;${T_LABELS}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "ORBICA_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# orbica_add_qttest(NAME name SOURCES a.cpp... [LIBS lib...] [WEBENGINE])
# A Qt Test executable run offscreen through CTest.
function(orbica_add_qttest)
  cmake_parse_arguments(T "WEBENGINE" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
  target_compile_definitions(${T_NAME} PRIVATE
    ORBICA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORBICA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORBICA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QT_QPA_PLATFORM=offscreen" "ORBICA_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(T_WEBENGINE)
    list(APPEND env "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox" "QTWEBENGINE_DISABLE_SANDBOX=1")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS "qt" TIMEOUT ${T_TIMEOUT})
endfunction()

# orbica_add_fuzzer(NAME name SOURCES a.cpp... [LIBS lib...] [SEEDS dir...])
# With ORBICA_FUZZ a libFuzzer harness that CTest runs for ORBICA_FUZZ_SECONDS;
# otherwise a replay driver that runs the harness over the seeds and over
# mutated copies of them, so every build exercises the harness.
function(orbica_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;SEEDS" ${ARGN})
  set(target fuzz_${F_NAME})
  if(ORBICA_FUZZ)
    add_executable(${target} ${F_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_libraries(${target} PRIVATE ${F_LIBS})
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
    file(MAKE_DIRECTORY ${corpus})
    # A fixed seed: the same mutations every run, so a CI failure replays.
    add_test(NAME ${target} COMMAND ${target} -seed=1 -max_total_time=${ORBICA_FUZZ_SECONDS}
      -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 ${corpus} ${F_SEEDS})
    set_tests_properties(${target} PROPERTIES LABELS "fuzz" TIMEOUT 600)
  elseif(ORBICA_BUILD_TESTS)
    add_executable(${target} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_link_libraries(${target} PRIVATE ${F_LIBS})
    add_test(NAME ${target} COMMAND ${target} ${F_SEEDS})
    set_tests_properties(${target} PROPERTIES LABELS "fuzz-replay" TIMEOUT 300)
  endif()
endfunction()

# orbica_require_pkg(PREFIX modules DEBIAN_PACKAGES)
# pkg_check_modules(PREFIX IMPORTED_TARGET module) that stops the configure
# step with the Debian package to install when the module is missing, so
# that no part of Orbica is silently left out of a build.
macro(orbica_require_pkg prefix module package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package ${package} "
                        "(bash scripts/setup-deps.sh installs everything Orbica needs)")
  endif()
endmacro()
