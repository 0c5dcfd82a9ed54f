#!/usr/bin/env bash
# Builds the tests with the sanitizers and runs them, each build in a folder
# of its own:
#   asan  build-asan: AddressSanitizer and UndefinedBehaviorSanitizer, the
#         whole suite;
#   tsan  build-tsan: ThreadSanitizer, the tests of the threaded parts (event
#         queues, window and view threads, asynchronous reader, clipboard,
#         named threads, the Lua state lock, the profiling switches) and the
#         end-to-end runs of the program.
# Usage: scripts/sanitize.sh [asan] [tsan]   (both when none is named).
# Jobs: SANITIZE_JOBS (default: the number of processors) for the build and for ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
JOBS="${SANITIZE_JOBS:-$(nproc)}"
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"

export QVK_BOX=auto LIBGL_ALWAYS_SOFTWARE=1
# A display that can not be opened fails its case (see scripts/test.sh).
export QVK_TEST_STRICT=1

# Threaded tests and end-to-end runs, by test name.
TSAN_TESTS='^(AppEvent[A-Za-z]*|EventListener|Event|EventRecord|GlobalEvents|XEventReader|EventReaderOps'
TSAN_TESTS+='|WindowThread|ViewThreadTest|SystemWindow|MessageFilter|FrameDisplay|InputController'
TSAN_TESTS+='|BothPaths/FilesAsync|FilesAsyncLife'
TSAN_TESTS+='|Clipboard|ClipboardLua|SystemClipboard|SystemClipboardNoDisplay'
TSAN_TESTS+='|NamedThreads|NativeThread|Thread|NamedProcesses|Process|Mutex|MutexAll|DoLock/LuaThreads'
TSAN_TESTS+='|Spy|CursorTest|SysUtils|RemoteLog|ImageRing|FrameStream'
TSAN_TESTS+='|Boids|BoidInter|BoidServices|MocapKinectPlug'
TSAN_TESTS+='|EndToEnd|Runs/FramePassEndToEnd|WatchdogRunTest|WatchdogExecutableTest)\.'

# Builds everything, or only the targets named after the sanitizers.
configure_and_build() {
  local folder="$1" sanitizers="$2"
  shift 2
  if [ ! -f "$folder/build.ninja" ]; then
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DQVK_SANITIZE="$sanitizers"
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$folder" -j "$JOBS" --target "$@"
  else
    cmake --build "$folder" -j "$JOBS"
  fi
}

run_ctest() {
  local folder="$1"
  shift
  # -noreset: the tests share the server (see scripts/test.sh).
  (cd "$folder" && xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset -r" \
    ctest -j "$JOBS" --output-on-failure "$@")
}

# Test executables (labels) and runs that draw through Mesa's GL.
MESA_LABELS='^(gol|render|draw)$'
# Every end-to-end run starts the real program, which draws through Mesa.
MESA_RUNS='EndToEnd'
# The cases that run OpenCL kernels (on pocl, its worker threads busy): the
# leak check's own thread, which stops every thread of the process to read
# its stack, crashed at random there on a loaded machine ("Tracer caught
# signal 11" after the case passed). They run under the sanitizers without
# the leak check, as the runs above.
NO_LEAK_CHECK_RUNS="$MESA_RUNS|^OpenCl\\."

run_asan() {
  configure_and_build build-asan address,undefined
  # A refused allocation gives null, as the memory layer expects (its tests
  # ask for more than the sanitizer's limit).
  # No alternate signal stack of the sanitizer's own: the OpenCL platform
  # that OpenCV starts (pocl, on LLVM) gives its threads an alternate stack
  # from malloc, which the sanitizer would take for its own and fail to
  # unmap when the thread ends.
  local options="allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_return=1:use_sigaltstack=0"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/sanitize/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  local status=0
  # Leaks are looked for everywhere but where Mesa draws: its DRI driver is
  # unloaded before the leak check, so its blocks come back with no module
  # and no stack to tell them from ours, and no suppression can name them.
  # Other folders' tests that open a GL context (tree, image, app, ...) keep
  # the leak check: Mesa's driver is preloaded so that it stays mapped until
  # the check, and its blocks are then named by the suppressions.
  local dri
  dri="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)"
  ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0:$options" LD_PRELOAD="$dri" \
    run_ctest build-asan -LE "$MESA_LABELS" -E "$NO_LEAK_CHECK_RUNS" || status=1
  ASAN_OPTIONS="detect_leaks=0:$options" run_ctest build-asan -L "$MESA_LABELS" || status=1
  ASAN_OPTIONS="detect_leaks=0:$options" run_ctest build-asan -LE "$MESA_LABELS" -R "$NO_LEAK_CHECK_RUNS" || status=1
  return $status
}

run_tsan() {
  # Only the test programs that hold the selected suites, and the program.
  local targets
  targets=$(python3 "$ROOT/scripts/test_targets.py" "$TSAN_TESTS")
  # shellcheck disable=SC2086
  configure_and_build build-tsan thread $targets
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/sanitize/tsan.supp"
  run_ctest build-tsan -R "$TSAN_TESTS"
}

# On CI (CI=true) a build folder goes once its tests ran: the disk is shared.
drop_in_ci() {
  if [ "${CI:-}" = true ]; then rm -rf "$1"; fi
}

targets=("$@")
[ "${#targets[@]}" -eq 0 ] && targets=(asan tsan)
for t in "${targets[@]}"; do
  case "$t" in
    asan) run_asan; drop_in_ci build-asan ;;
    tsan) run_tsan; drop_in_ci build-tsan ;;
    *) echo "sanitize.sh: unknown run $t (asan or tsan)" >&2; exit 2 ;;
  esac
done
