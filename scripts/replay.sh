#!/usr/bin/env bash
# Replays worlds on the real tipball.exe under Wine, one session per code page (936, 1252,
# 65001), and compares every copy's run with the fake's (tests/e2e/replay.py). A schedule of the
# search is a world of one copy. A difference prints the world, both sides' facts and the one
# command that replays it alone.
#
#   bash scripts/replay.sh COUNT [SEED] [--jobs N]     COUNT schedules drawn in each code page,
#                                                  N Wine sessions a code page side by side
#   bash scripts/replay.sh --draw COUNT [SEED] [...]   COUNT worlds of several copies drawn
#   bash scripts/replay.sh --enumerated [--every N]    the copies enumeration's worlds
#   bash scripts/replay.sh --world KEY                 one world, as a difference names it
#   bash scripts/replay.sh --sample                    the fixed sample scripts/test.sh replays
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build_lock
bash "$root/scripts/setup.sh"
configure_native "$root/build/native"
cmake --build "$root/build/native" --target world_export
configure_win "$root/build/win"
cmake --build "$root/build/win"
build_unlock

replay=(python3 "$root/tests/e2e/replay.py" --exe-dir "$root/build/win")
case "${1:-}" in
  --world) exec "${replay[@]}" --world "$2" ;;
  # The keys of tests/e2e/replay_sample.txt, as scripts/test.sh replays them.
  --sample) exec "${replay[@]}" --sample ;;
  --draw | --enumerated) exec "${replay[@]}" "$@" ;;
  '' | --*) say "usage: replay.sh COUNT [SEED] | --draw COUNT [SEED] | --enumerated | --world KEY | --sample"
            exit 2 ;;
  *) count=$1; shift
     exec "${replay[@]}" --schedules "$count" "$@" ;;
esac
