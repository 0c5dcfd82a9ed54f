#!/usr/bin/env bash
# Makes the start folder of an example show: a fresh copy of run/ whose user
# folder takes the example's user/ files, its module folder demo/ replaced
# by the example's, and whose net folder takes the example's net/ files
# when it has some. The example's own files stay as shipped (an edit-mode
# quit saves into the copy).
# Run: bash scripts/example_folder.sh examples/NAME DESTINATION
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
  echo "usage: example_folder.sh examples/NAME DESTINATION" >&2
  exit 2
fi
example=$(cd "$1" 2>/dev/null && pwd) || { echo "example_folder: no folder $1" >&2; exit 1; }
if [ ! -d "$example/user" ]; then
  echo "example_folder: $1 holds no user/ folder (is it an example?)" >&2
  exit 1
fi
dest=$2
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
cp -r "$here/run" "$dest"
user="$dest/QVKKernel/Dev/QVKUser/user"
if [ -d "$example/user/demo" ]; then
  rm -rf "$user/demo"
fi
cp -r "$example/user/." "$user/"
if [ -d "$example/net" ]; then
  cp -r "$example/net/." "$dest/QVKKernel/Dev/QVKUser/net/"
fi
