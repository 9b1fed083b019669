#!/usr/bin/env bash
# Installs what Orbica needs, builds it, and runs every test: the unit, Qt and
# tool tests of the main build; the plain C++ unit tests again under
# UndefinedBehaviorSanitizer; the search workers under ThreadSanitizer; then
# the libFuzzer harnesses of a clang build with AddressSanitizer for a short
# time each. Each sanitizer build has a folder of its own and builds only
# what its tests need (no Qt program, no benchmarks); ccache keeps repeated
# runs short.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/orbica-ccache}
# Clones in other folders share the cache: paths are taken relative to here.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

bash scripts/setup-deps.sh

# Every include points down or sideways in the layer order.
bash scripts/check-layers.sh

BUILD_DIR=build bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 900)

# Unit tests under UndefinedBehaviorSanitizer: any report ends its test.
ubsan="-fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-ubsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBICA_BUILD_GUI=OFF -DORBICA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$ubsan" -DCMAKE_CXX_FLAGS="$ubsan" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=undefined >/dev/null
cmake --build build-ubsan -j "$JOBS"
(cd build-ubsan && UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$JOBS" -L 'unit|fuzz-replay' --timeout 900)

# The search workers under ThreadSanitizer.
JOBS="$JOBS" bash tests/search/run-tsan.sh "$PWD/build-search-tsan"

# Fuzz build: plain C++ readers only, clang with ASan and libFuzzer.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBICA_FUZZ=ON -DORBICA_FUZZ_SECONDS="${ORBICA_FUZZ_SECONDS:-8}"
cmake --build build-fuzz -j "$JOBS"
(cd build-fuzz && ctest --output-on-failure -j "$JOBS" -L fuzz --timeout 900)
