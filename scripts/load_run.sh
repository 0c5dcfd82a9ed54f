#!/usr/bin/env bash
# Runs tests of build/ beside five busy loops a processor, as a loaded
# machine would: a case that counts on a fixed time (a first half second, a
# sleep instead of a condition) fails here though it passes on a quiet one.
# Arguments: a CTest name pattern (default: every end-to-end run); the
# environment QVK_LOAD_CORES=FIRST-LAST confines the loops and the tests to
# those processors (default: all), QVK_LOAD_PER_CORE sets the loops a
# processor (default 5). Not run by CI: it holds the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern="${1:-EndToEnd}"
cores="${QVK_LOAD_CORES:-0-$(($(nproc) - 1))}"
first=${cores%-*} last=${cores#*-}
loops=$(((last - first + 1) * ${QVK_LOAD_PER_CORE:-5}))
pids=()
stop() { kill "${pids[@]}" 2>/dev/null || true; }
trap stop EXIT
for _ in $(seq 1 "$loops"); do
  taskset -c "$cores" bash -c 'while :; do :; done' &
  pids+=($!)
done
echo "$loops busy loops on processors $cores"
export QVK_BOX=auto LIBGL_ALWAYS_SOFTWARE=1 QVK_TEST_STRICT=1
cd build
taskset -c "$cores" xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset" \
  ctest -R "$pattern" --output-on-failure --parallel "$((last - first + 1))"
