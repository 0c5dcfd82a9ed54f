#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present): every
# target, or only those named (bash scripts/build.sh quorvel).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
# One compiler cache for every checkout of the tree: paths are taken relative
# to the checkout and the build folder is left out of the hash, so a second
# clone hits what the first compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
