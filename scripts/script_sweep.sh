#!/usr/bin/env bash
# The whole blind sweep of the script tables: every function called with
# every argument shape in every position its count allows, in the real
# program, from its main script and from inside the hooks and scripts that
# run during an object's own update or draw
# (tests/lua/script_sweep_end_to_end_test.cpp, whose CI run tries a seeded
# sample of the shapes, 8 of the 26 in each position). Not run by CI: it
# makes some 140,000 calls a route, about a minute each in the sanitizer
# build on a quiet machine.
# Usage: scripts/script_sweep.sh [build folder]   (default build-asan, made
# with the sanitizers as scripts/sanitize.sh makes it when it is not there).
# QVK_SWEEP_SAMPLE=K tries K shapes in each position instead of all of them,
# QVK_SWEEP_SEED=N repeats a sampled run, QVK_SWEEP_ONLY=PATTERN (a Lua
# pattern) keeps the functions whose name it matches; the call log and the
# program's log stay in QVK_SWEEP_LOGS (default: script_sweep/ in the build
# folder).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
FOLDER="${1:-build-asan}"
JOBS="${SANITIZE_JOBS:-6}"

if [ ! -f "$FOLDER/build.ninja" ]; then
  cmake -S . -B "$FOLDER" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DQVK_SANITIZE=address,undefined
fi
cmake --build "$FOLDER" -j "$JOBS" --target quorvel test_lua

# The options of scripts/sanitize.sh's end-to-end runs (no leak check).
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_return=1:use_sigaltstack=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QVK_BOX=auto LIBGL_ALWAYS_SOFTWARE=1 QVK_TEST_STRICT=1
export QVK_SWEEP_SAMPLE="${QVK_SWEEP_SAMPLE:-0}"
export QVK_SWEEP_LOGS="${QVK_SWEEP_LOGS:-$ROOT/$FOLDER/script_sweep}"
cd "$FOLDER"
status=0
LOGS="$QVK_SWEEP_LOGS"
QVK_SWEEP_LOGS="$LOGS/main" ./tests/test_lua --gtest_filter='ScriptSweepEndToEnd.*' || status=$?
# The same from inside the hooks and scripts that run during an object's own
# update or draw, one route at a time.
for route in multiple boid group module; do
  QVK_SWEEP_LOGS="$LOGS/$route" ./tests/test_lua --gtest_filter="Routes/ScriptSweepInsideEndToEnd.*/$route" ||
    status=$?
done
echo "script_sweep.sh: the call logs and the program's logs are in $LOGS (main, multiple, boid, group, module)"
exit $status
