#!/usr/bin/env bash
# Renderer figures in one run, each printed with the load average it was measured at:
#   1. 1920 x 1440 (the picture of render scale 3, 32 bits), 10,000 triangles: this renderer
#      against Mesa llvmpipe (render-gl-reference) on one thread and on all threads;
#   2. the thread sweep: 1,000 triangles at 640 x 480 and 10,000 at 1920 x 1440;
#   3. the demo race at render scale 3 on 4 threads and on the engine's default, headless: the
#      time of a drawn frame (draw and present) against the 60 frames a second target.
# Usage: bench/render-figures.sh [BUILD_DIR]   (a build configured with -DZUVEL_BENCH=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
scene=$build/bench/render-scene
reference=$build/bench/render-gl-reference
load() { cut -d' ' -f1 /proc/loadavg; }
fps() { sed -n 's/.*fps=\([0-9.]*\).*/\1/p'; }

python3 "$here/make-scene.py" 1000 "$work/s1k.txt" "$work/tex.ppm"
python3 "$here/make-scene.py" 10000 "$work/s10k.txt" "$work/tex.ppm"

echo "== 1920x1440, 10,000 triangles, against llvmpipe (load $(load), $cores cores)"
for t in 1 "$cores"; do
  ours=$("$scene" "$work/s10k.txt" "$work/tex.ppm" 100 --size 1920x1440 --bits 32 --threads "$t" | fps)
  if [ -x "$reference" ]; then
    lp=$([ "$t" = 1 ] && echo 0 || echo "$t")  # 0: llvmpipe rasterizes on the calling thread
    gl=$(LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=$lp \
         "$reference" "$work/s10k.txt" "$work/tex.ppm" 100 --size 1920x1440 | fps)
    awk -v t="$t" -v a="$ours" -v b="$gl" -v l="$(load)" \
      'BEGIN { printf "threads %-3s ours %7.1f fps  llvmpipe %7.1f fps  ratio %.2fx  (load %s)\n", t, a, b, a / b, l }'
  else
    echo "threads $t ours $ours fps (no render-gl-reference: EGL and GL not found at configure time)"
  fi
done

for run in "1000 s1k 640x480 16 1000" "10000 s10k 1920x1440 32 100"; do
  set -- $run
  echo "== thread sweep, $1 triangles at $3 in $4 bits (load $(load))"
  base=""
  for t in 1 2 4 8 12 "$cores"; do
    f=$("$scene" "$work/$2.txt" "$work/tex.ppm" "$5" --size "$3" --bits "$4" --threads "$t" | fps)
    base=${base:-$f}
    awk -v t="$t" -v f="$f" -v b="$base" 'BEGIN { printf "threads %-3s %8.1f fps  %.2fx one thread\n", t, f, f / b }'
  done
done

echo "== demo race at render scale 3, headless, on 4 threads and on the engine's default (load $(load))"
cp -r "$build/base" "$work/base"
for run in "1 4" "3 4" "3 default"; do
  set -- $run
  threads=$([ "$2" = default ] || echo "--render-threads $2")
  "$build/zuvel" demo --headless --fast --ticks 600 --render-scale "$1" $threads --verbose --base "$work/base" 2>&1 >/dev/null |
    sed -n 's/.*drawn, \([0-9.]*\) ms a drawn frame.*/\1/p' |
    awk -v s="$1" -v t="$2" -v l="$(load)" '{ printf "scale %s threads %-7s %6.2f ms a drawn frame  %6.1f frames a second  (load %s)\n", s, t, $1, 1000 / $1, l }'
done
