#!/usr/bin/env bash
# Builds the program (and the modules it loads at run time, nothing else) and
# runs it from the start folder. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh quorvel
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"
cd run
if [ -n "${DISPLAY:-}" ]; then
  exec ../build/quorvel "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render" ../build/quorvel "$@"
fi
