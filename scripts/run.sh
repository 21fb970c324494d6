#!/usr/bin/env bash
# Runs tipball.exe under Wine with the given argument string, passed on exactly.
#   bash scripts/run.sh '9000;;Backup#@2;;Line one\nLine two'
# With DISPLAY set it runs on that display; otherwise on a virtual one, and saves a screenshot of
# the balloon.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bash "$root/scripts/setup.sh"
configure_win "$root/build/win"
cmake --build "$root/build/win" >/dev/null
exec python3 "$root/scripts/run_balloon.py" --exe-dir "$root/build/win" -- "${1-}"
