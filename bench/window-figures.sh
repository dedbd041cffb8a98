#!/usr/bin/env bash
# The window path in one run, each line printed with the load average it was measured at: the
# demo race played in real time (30 ticks a second) in a 640·N x 480·N window of an Xvfb screen
# of 2560 x 1920 with --render-scale auto, and headless at the same scale (where the ticks run
# back to back), for N = 1, 3 and 4: ticks, frames drawn, the time of a drawn frame (draw and
# present) and ticks a second over the whole run (start-up included).
# Usage: bench/window-figures.sh [BUILD_DIR] [TICKS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
ticks=${2:-450}
command -v Xvfb >/dev/null || { echo "no Xvfb" >&2; exit 1; }
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 2560x1920x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")
cp -r "$build/base" "$work/base"
load() { cut -d' ' -f1 /proc/loadavg; }

play() {  # label, options...
  local label=$1 start end line
  shift
  start=$(date +%s.%N)
  line=$(env -u SDL_VIDEODRIVER DISPLAY="$display" ALSOFT_DRIVERS=none "$build/zuvel" demo --base "$work/base" \
         --ticks "$ticks" --verbose "$@" 2>&1 >/dev/null | grep 'ms a drawn frame' || true)
  end=$(date +%s.%N)
  echo "$line" | sed -n 's/.*: \([0-9]*\) ticks, \([0-9]*\) drawn, \([0-9.]*\) ms.*/\1 \2 \3/p' |
    awk -v n="$label" -v w="$(echo "$end - $start" | bc)" -v l="$(load)" \
      '{ printf "%-22s %4d ticks  %4d drawn  %6.2f ms a drawn frame  %5.1f ticks a second  (load %s)\n",
                n, $1, $2, $3, $1 / w, l }'
}

echo "== the demo race in real time, $ticks ticks (screen 2560x1920, $(nproc) cores)"
for n in 1 3 4; do
  play "window=$n, scale auto" --window="$n" --render-scale auto
  play "headless, scale $n" --headless --fast --render-scale "$n" --screenshot "$work/shot.png"
done
