#!/usr/bin/env bash
# Soak run: the processor renders on one thread while the message thread loads presets, rolls
# dice, imports samples, moves parameters, captures and recalls scenes, saves and restores state
# and undoes. Built with ThreadSanitizer (build-tsan/) and with AddressSanitizer (build-asan/),
# so the normal build is left as it is. Not part of scripts/test.sh.
#
#   scripts/soak.sh [SECONDS] [thread|address|both] [SEED]     (defaults: 600, both, 23)
#
# Fails when a sanitizer reports anything or a rendered sample is not finite.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
which="${2:-both}"
seed="${3:-23}"

run() {
  local dir="$1" option="$2"
  BUILD_DIR="$dir" BUILD_TYPE=RelWithDebInfo CMAKE_EXTRA_ARGS="-D$option=ON" BUILD_TARGETS=orvel_soak scripts/setup.sh
  echo "soak: $seconds s under $dir"
  "$dir/orvel_soak" "$seconds" "$seed"
}

# Any report fails the run (a sanitizer exits non-zero after reporting); none is suppressed.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 allocator_may_return_null=1"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 allocator_may_return_null=1"
case "$which" in
  thread)  run build-tsan ORVEL_SANITIZE_THREAD ;;
  address) run build-asan ORVEL_SANITIZE ;;
  both)    run build-tsan ORVEL_SANITIZE_THREAD; run build-asan ORVEL_SANITIZE ;;
  *) sed -n '2,9p' "$0"; exit 2 ;;
esac
