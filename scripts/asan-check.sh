#!/usr/bin/env bash
# Builds the tests with AddressSanitizer in build-asan/ and runs the processor lifecycle tests.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo CMAKE_EXTRA_ARGS="-DORVEL_SANITIZE=ON" BUILD_TARGETS=orvel_tests scripts/setup.sh
ASAN_OPTIONS=detect_leaks=1 xvfb-run -a build-asan/orvel_tests --gtest_filter="${1:-ProcessorShell.*}"
