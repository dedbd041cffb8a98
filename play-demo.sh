#!/usr/bin/env bash
# Plays the built-in demo from the generated base folder; headless when there is no display.
set -euo pipefail
cd "$(dirname "$0")"
exec build/zuvel run-mode 1 --base build/base "$@"
