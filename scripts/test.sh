#!/usr/bin/env bash
# Installs what Orbica needs, builds it, and runs every test: the unit, Qt and
# tool tests of the main build, then the libFuzzer harnesses of a clang build
# with AddressSanitizer for a short time each.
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

# Fuzz build: plain C++ readers only, clang with ASan and libFuzzer.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBICA_FUZZ=ON -DORBICA_FUZZ_SECONDS="${ORBICA_FUZZ_SECONDS:-8}"
cmake --build build-fuzz -j "$JOBS"
(cd build-fuzz && ctest --output-on-failure -j "$JOBS" -L fuzz --timeout 900)
