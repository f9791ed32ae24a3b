#!/usr/bin/env bash
# Builds the fuzzer of the state, project and XML readers with clang in build-fuzz/ (apart from
# the default build and test run) and runs it for the given seconds, 60 by default. Inputs that
# break a promise land in build-fuzz/crashes/; keep each one in tests/fuzz/inputs/, where the
# default test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
BUILD_DIR=build-fuzz BUILD_TYPE=RelWithDebInfo BUILD_TARGETS=orvel_fuzz_state ORVEL_EXTRA_PACKAGES="clang libclang-rt-14-dev" \
  CMAKE_EXTRA_ARGS="-DORVEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" scripts/setup.sh

seeds=build-fuzz/seeds corpus=build-fuzz/corpus crashes=build-fuzz/crashes
mkdir -p "$corpus" "$crashes"
rm -rf "$seeds"
export ASAN_OPTIONS=detect_leaks=0
ORVEL_FUZZ_SEEDS="$seeds" build-fuzz/orvel_fuzz_state
build-fuzz/orvel_fuzz_state -max_total_time="$seconds" -max_len=400000 -timeout=30 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "$seeds" "${@:2}"
