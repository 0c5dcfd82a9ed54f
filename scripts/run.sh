#!/usr/bin/env bash
# Builds the program (and the modules it loads at run time, nothing else) and
# runs it from the start folder run/, or from an example's:
#   bash scripts/run.sh                    the shipped demo show
#   bash scripts/run.sh examples/NAME      an example show, started from its
#                                          copy build/examples/NAME
# The copy is made afresh from the example while it holds what the last
# copy made; once an edit-mode quit has saved into it, it is kept (and said
# so): rm -rf build/examples/NAME starts the example afresh.
# A first argument that is not an option ("-...") must be a show folder (one
# holding user/): anything else is refused with one line, status 1. Other
# arguments go to the program. Without a display it runs under Xvfb.
# QVK_PROGRAM=PATH runs that program instead of building build/quorvel.
set -euo pipefail
cd "$(dirname "$0")/.."
start=run
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  show=${1%/}
  if [ ! -d "$show" ]; then
    known=$(cd examples && for d in */; do [ -d "$d/user" ] && printf ' %s' "${d%/}"; done)
    echo "run.sh: $show is no folder: no show to start (the examples:$known)" >&2
    exit 1
  fi
  if [ ! -d "$show/user" ]; then
    inner=()
    for d in "$show"/*/; do
      [ -d "$d/user" ] && inner+=("${d%/}")
    done
    if [ ${#inner[@]} -gt 0 ] && [ -f "$show/README.txt" ]; then
      # Shows that run together (examples/two_instances): started in the
      # order its README.txt gives them.
      list=$(printf 'bash scripts/run.sh %s, then ' "${inner[@]}")
      echo "run.sh: $show is not a show (it holds no user/ folder); its shows start each in a shell of its own: ${list%, then } (see $show/README.txt)" >&2
    elif [ ${#inner[@]} -gt 0 ]; then
      echo "run.sh: $show is not a show (it holds no user/ folder); the shows in it:$(printf ' %s' "${inner[@]}")" >&2
    else
      echo "run.sh: $show is not a show: it holds no user/ folder" >&2
    fi
    exit 1
  fi
  name=$(basename "$(cd "$show" && pwd)")
  copy="build/examples/$name"
  made="build/examples/$name.made"
  # What the copy holds: its files and their sums, listed once it is made.
  copy_files() { (cd "$copy" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r md5sum); }
  if [ -d "$copy" ] && ! { [ -f "$made" ] && copy_files | cmp -s - "$made"; }; then
    echo "run.sh: $copy has changed since it was copied (an edit-mode save): started as it is; rm -rf $copy starts $show afresh" >&2
  else
    bash scripts/example_folder.sh "$show" "$copy"
    copy_files >"$made"
  fi
  start=$copy
  shift
fi
if [ -n "${QVK_PROGRAM:-}" ]; then
  program=$(cd "$(dirname "$QVK_PROGRAM")" && pwd)/$(basename "$QVK_PROGRAM")
else
  bash scripts/build.sh quorvel
  program=$PWD/build/quorvel
fi
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"
cd "$start"
# The program runs as a child, not in this shell's place: a process of its
# own, whose start (the program's "after the process started" times) is the
# program's and not this script's with the build before it.
status=0
if [ -n "${DISPLAY:-}" ]; then
  "$program" "$@" || status=$?
else
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render" "$program" "$@" || status=$?
fi
exit "$status"
