#!/usr/bin/env bash
# Plays the demo race from the generated base folder: in a full-screen window when a display is
# present, else headless for 600 ticks of its scripted lap with a screenshot in build/.
# Extra arguments go to `zuvel demo` (for example --window=2, or gallery).
set -euo pipefail
cd "$(dirname "$0")"
exec build/zuvel demo --base build/base "$@"
