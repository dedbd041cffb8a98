#!/usr/bin/env bash
# Configures and builds the engine into build/ (program build/zuvel, base folder build/base/).
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")"
dir=${ZUVEL_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
