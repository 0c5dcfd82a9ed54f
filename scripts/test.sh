#!/usr/bin/env bash
# Builds everything and runs every test. Tests that need a display run under
# Xvfb with Mesa's software renderer; message boxes answer on their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QVK_BOX=auto
export LIBGL_ALWAYS_SOFTWARE=1
# A display, a GL context or a test tool that can not be had fails its case
# here (tests/common/display_required.h); only hardware that a machine may
# lack (a MIDI sequencer, a serial line) is skipped.
export QVK_TEST_STRICT=1
cd build
# -noreset: the tests share the server; by default it resets whenever its last
# client leaves, and a test connecting during the reset is refused. -r: no key
# repeats (tests/common/xvfb_server.h says why).
xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset -r" \
  ctest --output-on-failure --parallel "$(nproc)" "$@"
