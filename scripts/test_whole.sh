#!/usr/bin/env bash
# Runs every test executable of build/tests once whole, its cases in an
# order shuffled with one seed for all (printed, and given again with
# QVK_TEST_SEED=N to repeat a run), under Xvfb with Mesa's software
# renderer as scripts/test.sh does. A case that leaves state behind for the
# next one fails here though it passes alone under CTest. The executables
# run side by side; for a failing one, its failures and the end of its
# output are printed.
# Arguments: executables to run (default: every build/tests/test_*);
# QVK_TEST_JOBS: how many run at once (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
# One executable (the script runs itself so under xvfb-run, whose shell
# passes no exported function on): its output in the log folder, "PASS" or
# "FAIL" with its time on one line.
if [ "${1:-}" = --one ]; then
  program=$2 seed=$3 logs=$4
  name=$(basename "$program")
  start=$(date +%s)
  status=0
  "$program" --gtest_shuffle --gtest_random_seed="$seed" \
    >"$logs/$name.log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    echo "PASS $name ($(($(date +%s) - start)) s)"
  else
    echo "FAIL $name (status $status, $(($(date +%s) - start)) s)"
    touch "$logs/$name.failed"
  fi
  exit 0
fi
export QVK_BOX=auto
export LIBGL_ALWAYS_SOFTWARE=1
# A display that can not be had fails its case, as under scripts/test.sh.
export QVK_TEST_STRICT=1
seed=${QVK_TEST_SEED:-$((RANDOM % 99999 + 1))}
jobs=${QVK_TEST_JOBS:-$(nproc)}
# QVK_TEST_LOGS=folder keeps each executable's output there.
if [ -n "${QVK_TEST_LOGS:-}" ]; then
  logs=$(realpath -m "$QVK_TEST_LOGS")
  mkdir -p "$logs"
  rm -f "$logs"/*.log "$logs"/*.failed
else
  logs=$(mktemp -d /tmp/qvk_test_whole_XXXXXX)
  trap 'rm -rf "$logs"' EXIT
fi

if [ $# -gt 0 ]; then
  programs=("$@")
else
  programs=()
  for f in build/tests/test_*; do
    [ -f "$f" ] && [ -x "$f" ] && programs+=("$f")
  done
fi
if [ ${#programs[@]} -eq 0 ]; then
  echo "test_whole: no test executable in build/tests" >&2
  exit 1
fi
echo "test_whole: ${#programs[@]} executables, --gtest_shuffle --gtest_random_seed=$seed"

# -noreset: the executables share the server; by default it resets whenever
# its last client leaves, and a client connecting during the reset is
# refused. The largest executables start first.
ls -S "${programs[@]}" |
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset -r" \
    xargs -P "$jobs" -I{} bash scripts/test_whole.sh --one {} "$seed" "$logs"

failed=0
for mark in "$logs"/*.failed; do
  [ -e "$mark" ] || continue
  name=$(basename "$mark" .failed)
  failed=$((failed + 1))
  echo "==== $name --gtest_shuffle --gtest_random_seed=$seed: its failures"
  # From each failure's first line to the line that names its case.
  awk '/: Failure$/ { on = 1 } on { print } /^\[  FAILED  \]/ { on = 0 }' "$logs/$name.log"
  # The cases that failed, and the case running when the program ended
  # (a crash prints no line of its own).
  echo "==== $name: its failed cases, and the last case started"
  grep -E '^\[  FAILED  \] [A-Za-z]' "$logs/$name.log" | sort -u || true
  grep -E '^\[ RUN      \]' "$logs/$name.log" | tail -n 1 || true
  echo "==== $name: the end of its output"
  tail -n 60 "$logs/$name.log"
done
if [ $failed -gt 0 ]; then
  echo "test_whole: $failed of ${#programs[@]} executables failed run whole with --gtest_random_seed=$seed" >&2
  exit 1
fi
echo "test_whole: all ${#programs[@]} executables passed run whole with --gtest_random_seed=$seed"
