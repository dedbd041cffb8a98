#!/usr/bin/env bash
# Plays the demo race in the user's base folder (made from build/base on the first run):
# in a full-screen window when a display is present, else headless for 600 ticks of its scripted
# lap with a screenshot in build/. Extra arguments go to `zuvel demo` (for example --window=2,
# gallery, or --base build/base to play the build's own copy).
set -euo pipefail
cd "$(dirname "$0")"
exec build/zuvel demo "$@"
