#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers (clang, address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs each in turn for a
# while (default 60 s, or the first argument), starting from its seeds in
# tests/<folder>/fuzz/seeds/<seeds>/. A second argument runs only the targets
# whose name contains it. Fails on any crash, sanitizer report, leak or
# time-out. The corpus grown goes to build-fuzz/fuzz/corpus_<seeds>.
# "ci" as the first argument is CI's short run: every target built, each run
# 3 s from its seeds alone (no corpus kept from an earlier run), then, under
# CI, build-fuzz removed (the disk is small).
set -euo pipefail

SECONDS_EACH="${1:-60}"
ONLY="${2:-}"
SHORT=0
if [ "$SECONDS_EACH" = ci ]; then
  SHORT=1
  SECONDS_EACH=3
  SHORT_JOBS="$(nproc)"
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
export QVK_BOX=auto
# The decoder helpers of every target are the picture target started as a
# helper (it answers --decoder; a target that does not would fuzz in its
# helper and start helpers of its own). The picture and EXR targets set it
# to themselves.
export QVK_DECODER_PROGRAM="$BUILD/fuzz/fuzz_picture"
JOBS="${QVK_JOBS:-${SHORT_JOBS:-6}}"
# One line per target: <folder>/<target>:<seed folder>. A new target is
# also listed in tests/fuzz/CMakeLists.txt.
TARGETS=(
  net/fuzz_net_blk:net_blk
  net/fuzz_osc:osc
  net/fuzz_framing:framing
  net/fuzz_midi_files:midi_files
  files/fuzz_param_file:param_file
  files/fuzz_vfile:vfile
  files/fuzz_asc:asc
  files/folders/fuzz_dir_pattern:dir_pattern
  files/fuzz_csv:csv
  files/fuzz_file_tokens:file_tokens
  files/folders/fuzz_who:who
  files/fuzz_winpos:winpos
  base/fuzz_number_text:number_text
  base/fuzz_xml_wire:xml_wire
  image/fuzz_tga:tga
  image/fuzz_picture:picture
  image/fuzz_qvktc:qvktc
  image/fuzz_sgi:sgi
  image/fuzz_yuv:yuv
  image/fuzz_exr:exr
  image/format_3d/fuzz_volume:volume
  net/fuzz_net_image:net_image
  net/fuzz_midi_raw:midi_raw
  math/fuzz_curve_3d:curve_3d
  draw/fuzz_points:points
  draw/fuzz_stroke:stroke
  bdd/geometry/fuzz_bsp:bsp
  bdd/object/fuzz_obj3d:obj3d
  draw/fuzz_font_sdf:font_sdf
  tree/fuzz_trax_data:trax_data
  net/fuzz_touch:touch
  net/fuzz_net_data:net_data
  bdd/curve/fuzz_line_block:line_block
  bdd/curve/fuzz_curve_info:curve_info
  bdd/curve/fuzz_key_set:key_set
  files/fuzz_hrc:hrc
  bdd/hardware/fuzz_touch_frames:touch_frames
  bdd/point/fuzz_particle_net:particle_net
  bdd/point/fuzz_dot_tracking:dot_tracking
  bdd/curve/fuzz_grid_point_data:grid_point_data
  bdd/object/fuzz_mocap_text:mocap_text
  bdd/object/fuzz_mocap_bvh:mocap_bvh
  bdd/object/fuzz_svg_path:svg_path
  bdd/object/fuzz_scene:scene
  bdd/object/fuzz_scene_wire:scene_wire
)

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_FUZZ=ON
fi
cmake --build "$BUILD" -j"$JOBS" --target fuzz_targets

status=0
for entry in "${TARGETS[@]}"; do
  path="${entry%%:*}"
  folder="${path%/*}"
  target="${path##*/}"
  name="${entry##*:}"
  if [ -n "$ONLY" ] && [[ "$target" != *"$ONLY"* ]]; then
    continue
  fi
  seeds="$ROOT/tests/$folder/fuzz/seeds/$name"
  corpus="$BUILD/fuzz/corpus_$name"
  artifacts="$BUILD/fuzz/artifacts_$name/"
  work="$BUILD/fuzz/work_$name"
  if [ "$SHORT" = 1 ]; then
    rm -rf "$corpus"
  fi
  mkdir -p "$corpus" "$artifacts" "$work"
  echo "fuzz: $target for ${SECONDS_EACH} s"
  # Targets whose reader takes a path write their scratch files in $work.
  if ! (cd "$work" && "$BUILD/fuzz/$target" -max_total_time="$SECONDS_EACH" -max_len=70000 -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "$seeds") \
       > "$BUILD/fuzz/$target.log" 2>&1; then
    echo "fuzz: $target FAILED (see $BUILD/fuzz/$target.log and $artifacts)"
    tail -n 40 "$BUILD/fuzz/$target.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$BUILD/fuzz/$target.log" | sed "s/^/fuzz: $target /" || true
  fi
done
if [ "$SHORT" = 1 ] && [ "${CI:-}" = true ]; then
  rm -rf "$BUILD"
fi
exit $status
