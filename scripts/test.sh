#!/usr/bin/env bash
# Sets up, builds both deliverables, the tests and the benchmark, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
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
