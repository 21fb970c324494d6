#!/usr/bin/env bash
# Runs tipball.exe under Wine with the given argument string, passed on exactly.
#   bash scripts/run.sh '9000;;Backup#@2;;Line one\nLine two'
# With DISPLAY set it runs on that display; otherwise on a virtual one, and saves a screenshot of
# the balloon.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/win" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$root/build/win" >/dev/null
exec python3 "$root/scripts/run_balloon.py" --exe-dir "$root/build/win" -- "${1-}"
