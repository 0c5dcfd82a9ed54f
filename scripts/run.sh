#!/usr/bin/env bash
# Builds the program (and the modules it loads at run time, nothing else) and
# runs it from the start folder run/, or from an example's:
#   bash scripts/run.sh                    the shipped demo show
#   bash scripts/run.sh examples/NAME      an example show (started from a
#                                          fresh copy in build/examples/NAME)
# Other arguments go to the program. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
start=run
if [ $# -gt 0 ] && [ -d "$1" ] && [ -d "$1/user" ]; then
  name=$(basename "$(cd "$1" && pwd)")
  bash scripts/example_folder.sh "$1" "build/examples/$name"
  start="build/examples/$name"
  shift
fi
bash scripts/build.sh quorvel
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"
program=$PWD/build/quorvel
cd "$start"
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render" "$program" "$@"
fi
