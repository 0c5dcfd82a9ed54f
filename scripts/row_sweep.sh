#!/usr/bin/env bash
# The whole row sweep: every row of every module class set to every value at
# its ends (its minimum and maximum, 0, -1, 2^31 - 1, -2^31, NaN and the
# infinities for a real row, "" and a text of 100,000 bytes for a text row,
# an unknown name for a symbolic or reference row), each row in turn and
# each value to every row at once, then the same for the layer's own nodes,
# the layer and each deformer class in its deformer node, then each row alone
# of the first object of every class of the tree not swept yet (the
# program's own objects: the overlay, the preferences, the multiple screen,
# the application and its masters), a frame after each step, in the real program
# (tests/lua/row_sweep_end_to_end_test.cpp, whose CI run tries a seeded
# sample: two kinds of value in each row, two to every row at once). Not
# run by CI: some 170,000 steps (34,000 of them after the modules), about
# four minutes in the sanitizer build.
# Usage: scripts/row_sweep.sh [build folder]   (default build-asan, made
# with the sanitizers as scripts/sanitize.sh makes it when it is not there).
# QVK_ROW_SWEEP_SAMPLE=K tries K kinds of value instead of all of them,
# QVK_ROW_SWEEP_MODULES=M sweeps M module classes instead of all of them,
# QVK_ROW_SWEEP_SEED=N repeats a sampled run, QVK_ROW_SWEEP_ONLY=PATTERN (a
# Lua pattern) keeps the classes whose name it matches; the step log and the
# program's log stay in QVK_ROW_SWEEP_LOGS (default: row_sweep/ in the build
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
export QVK_ROW_SWEEP_SAMPLE="${QVK_ROW_SWEEP_SAMPLE:-0}" QVK_ROW_SWEEP_MODULES="${QVK_ROW_SWEEP_MODULES:-0}"
export QVK_ROW_SWEEP_LOGS="${QVK_ROW_SWEEP_LOGS:-$ROOT/$FOLDER/row_sweep}"
cd "$FOLDER"
status=0
./tests/test_lua --gtest_filter='RowSweepEndToEnd.*' || status=$?
echo "row_sweep.sh: the step log and the program's log are in $QVK_ROW_SWEEP_LOGS"
exit $status
