#!/usr/bin/env bash
# Replays the schedule search's schedules on the real tipball.exe under Wine, one session per
# code page (936, 1252, 65001), and compares each run with the fake's (tests/e2e/replay.py).
# A difference prints the schedule, both sides' facts and the command that replays it alone.
#
#   bash scripts/replay.sh COUNT [SEED] [--jobs N]   COUNT schedules drawn in each code page,
#                                                N Wine sessions a code page side by side
#   bash scripts/replay.sh --only SEED:INDEX:CP  one schedule, as a difference names it
#   bash scripts/replay.sh --sample              the fixed sample scripts/test.sh replays
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build_lock
bash "$root/scripts/setup.sh"
configure_native "$root/build/native"
cmake --build "$root/build/native" --target schedule_export
configure_win "$root/build/win"
cmake --build "$root/build/win"
build_unlock

replay=(python3 "$root/tests/e2e/replay.py" --exe-dir "$root/build/win")
case "${1:-}" in
  --only) exec "${replay[@]}" --only "$2" ;;
  # The fixed keys of tests/e2e/replay_sample.txt, as scripts/test.sh replays them.
  --sample) exec "${replay[@]}" --sample ;;
  '') say "usage: replay.sh COUNT [SEED] | --only SEED:INDEX:CP | --sample"; exit 2 ;;
  *) count=$1; shift
     seed=20261224
     if [[ $# -gt 0 && $1 != --* ]]; then seed=$1; shift; fi
     exec "${replay[@]}" "$count" "$seed" "$@" ;;
esac
