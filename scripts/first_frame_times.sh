#!/bin/bash
# Starts build/quorvel N times (default 10), each from a fresh copy of run/,
# under its own Xvfb (software GL), and prints the seconds from the process's
# start to its first swapped frame that each start's log gives (the
# view thread's debug line), then their median. Each program is ended once
# its line is in the log. A measurement, not a test.
# Run: bash scripts/first_frame_times.sh [starts] [build folder, default build]
set -u
starts=${1:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$here/build}
binary=$build/quorvel
if [ ! -x "$binary" ]; then
  echo "first_frame_times: no program at $binary" >&2
  exit 1
fi
if [ -z "${FIRST_FRAME_UNDER_XVFB:-}" ]; then
  FIRST_FRAME_UNDER_XVFB=1 QVK_BOX=auto LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a \
    -s "-screen 0 1280x1024x24 +extension GLX +render -noreset" bash "$0" "$starts" "$build"
fi
echo "first_frame_times: $starts starts, load average $(cut -d' ' -f1-3 /proc/loadavg)"
times=()
for i in $(seq 1 "$starts"); do
  folder=$(mktemp -d)
  cp -r "$here/run" "$folder/start"
  (cd "$folder/start" && exec "$binary" > "$folder/log.txt" 2>&1) &
  pid=$!
  # At most 60 s for the line.
  for _ in $(seq 1 1200); do
    grep -q "first frame swapped" "$folder/log.txt" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  t=$(grep -o "first frame swapped [0-9.]* s" "$folder/log.txt" | head -1 | awk '{print $4}')
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$folder"
  if [ -z "$t" ]; then
    echo "first_frame_times: start $i gave no first-frame line" >&2
    exit 1
  fi
  echo "start $i: $t s"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "median %.3f s, from %.3f to %.3f s\n", m, v[1], v[NR]
}'
echo "first_frame_times: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
