#!/usr/bin/env bash
# Runs every test of the build in build/ (or $ZUVEL_BUILD_DIR) with the headless drivers.
# Extra arguments go to ctest (for example -E to leave tests out).
set -euo pipefail
cd "$(dirname "$0")"
dir=${ZUVEL_BUILD_DIR:-build}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
cd "$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
