#!/bin/sh
# Builds the search library and its tests with ThreadSanitizer in a build
# folder of their own and runs the tests that start workers. Not part of
# ctest (the separate build takes a few minutes); scripts/test.sh runs it.
#
#   tests/search/run-tsan.sh [BUILD_FOLDER]     (default: build-search-tsan)
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-$source_dir/build-search-tsan}

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBICA_BUILD_GUI=OFF -DORBICA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build_dir" --target search_tests -j "${JOBS:-4}"
# Every engine test runs workers, and the concurrent-read test reads the
# library's streams from many threads beside a writer; run them several
# times to vary the timing (the engine tests run each search also with its
# streams prechecked).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build_dir/bin/search_tests" --gtest_filter='SearchEngineTest.*:ConcurrentStreamReadTest.*:StreamPrecheckTest.*:-*Tool*' --gtest_repeat=5
