#!/usr/bin/env bash
# Sets up, builds both deliverables, the tests and the benchmark, and runs every test.
#   scripts/test.sh --tsan-host   instead: the host tests (the built VST3 loaded, its editor open
#                                 while audio renders on another thread) in a ThreadSanitizer
#                                 build of everything, in build-tsan/; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--tsan-host" ]; then
  BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo CMAKE_EXTRA_ARGS="-DORVEL_SANITIZE_THREAD=ON" \
    BUILD_TARGETS=orvel_tests scripts/setup.sh
  export HOME_FOR_TESTS="$(mktemp -d)"
  exec xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
    matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
    wm=$!
    HOME="$HOME_FOR_TESTS" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
      build-tsan/orvel_tests --gtest_filter="Vst3Host.*"
    status=$?
    kill $wm 2>/dev/null || true
    exit $status'
fi
scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"

# Tests that open windows need an X server with a window manager.
export HOME_FOR_TESTS="$(mktemp -d)"
xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
  matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
  wm=$!
  cd "'"$BUILD_DIR"'"
  HOME="$HOME_FOR_TESTS" ctest --output-on-failure -j "$(nproc)" --timeout 900
  status=$?
  kill $wm 2>/dev/null || true
  exit $status'
