#!/usr/bin/env bash
# Sets up, builds and starts the application "Orvel Grains".
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS="OrvelGrains_Standalone" scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
exec "$BUILD_DIR/OrvelGrains_artefacts/Release/Standalone/Orvel Grains" "$@"
