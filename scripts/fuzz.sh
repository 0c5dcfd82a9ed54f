#!/usr/bin/env bash
# Builds the wire layer's libFuzzer targets (clang, address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs each for a while
# (default 60 s, or the first argument), starting from the seed packets in
# tests/net/fuzz/seeds/. Passes when no target crashes or reports.
set -euo pipefail

SECONDS_EACH="${1:-60}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
JOBS="${QVK_JOBS:-6}"
TARGETS=(fuzz_net_blk:net_blk fuzz_osc:osc fuzz_framing:framing)

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_FUZZ=ON
fi
cmake --build "$BUILD" -j"$JOBS" --target fuzz_targets

status=0
for entry in "${TARGETS[@]}"; do
  target="${entry%%:*}"
  seeds="$ROOT/tests/net/fuzz/seeds/${entry##*:}"
  corpus="$BUILD/fuzz/corpus_${entry##*:}"
  artifacts="$BUILD/fuzz/artifacts_${entry##*:}/"
  mkdir -p "$corpus" "$artifacts"
  echo "fuzz: $target for ${SECONDS_EACH} s"
  if ! "$BUILD/fuzz/$target" -max_total_time="$SECONDS_EACH" -max_len=70000 -timeout=10 \
       -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "$seeds" \
       > "$BUILD/fuzz/$target.log" 2>&1; then
    echo "fuzz: $target FAILED (see $BUILD/fuzz/$target.log and $artifacts)"
    tail -n 40 "$BUILD/fuzz/$target.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$BUILD/fuzz/$target.log" | sed "s/^/fuzz: $target /" || true
  fi
done
exit $status
