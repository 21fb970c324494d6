#!/usr/bin/env bash
# Runs every schedule and world of up to DEPTH placements (default 2) of the unit tests'
# enumeration: each happening kind with its few parameters at every point of every road's run,
# in each of the system code pages 936, 1252 and 65001 (or only CODEPAGE), with
# schedule_enumerate (build/native) on every core, each process taking its share of the first
# placements. Unlike the unit run, every pass of a long hold gets placements (EVERY=50 samples
# them as the unit run does). A failure prints its world and the command that runs it alone; the
# end prints how many schedules and worlds ran, and how long.
# ROADS=balloon keeps to the balloon roads (with and without a click command); ROADS=help to the
# usage road with its balloon clicked, which then carries one happening more than DEPTH;
# ROADS=copies to the copies' slice (an older copy on each of its roads, a newer copy's start
# the only placement). STARTS=1 adds a newer copy of each of the copies' roads starting at every
# point to every road's placements.
#
#   bash scripts/enumerate.sh [DEPTH] [CODEPAGE]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
depth=${1:-2}
codepage=${2:-}
build_lock
bash "$root/scripts/setup.sh"
build=$root/build/native

configure_native "$build"
cmake --build "$build" --target schedule_enumerate
build_unlock

jobs=$(nproc)
out=$root/build/enumerate
rm -rf "$out"
mkdir -p "$out"
say "enumerating schedules and worlds of up to $depth placements in code page ${codepage:-936, 1252 and 65001} on $jobs cores"
start=$(date +%s)
pids=()
for ((i = 0; i < jobs; i++)); do
  "$build/tests/unit/schedule_enumerate" --depth "$depth" --shard "$i/$jobs" --every "${EVERY:-0}" \
    ${codepage:+--codepage "$codepage"} ${ROADS:+--roads "$ROADS"} ${STARTS:+--starts} \
    >"$out/shard$i.log" 2>&1 &
  pids+=($!)
done
# A shard that broke a promise (or could not run) exits non-zero: its log is printed whole.
status=0
failed=()
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    failed+=("$out/shard$i.log")
  fi
done
for log in "${failed[@]}"; do cat "$log"; done
python3 - "$out" "$depth" <<'PY'
import pathlib, re, sys
out, depth = pathlib.Path(sys.argv[1]), int(sys.argv[2])
# A world may come with happenings of its own (ROADS=help, ROADS=copies): more than the depth.
ran, pruned = [0] * (depth + 4), [0] * (depth + 4)
for log in sorted(out.glob("shard*.log")):
    text = log.read_text()
    line = next((l for l in text.splitlines() if l.startswith("enumerated: ")), "")
    for count, n, cut in re.findall(r"(\d+) of (\d+)(?: \((\d+) pruned\))?", line):
        ran[int(n)] += int(count)
        pruned[int(n)] += int(cut or 0)
for n in range(1, len(ran)):
    if n > depth and not ran[n]:
        continue
    print(f"{ran[n]} schedules and worlds of {n} placement{'s' if n > 1 else ''} run, {pruned[n]} pruned")
PY
say "enumeration to depth $depth: $(( $(date +%s) - start )) s on $jobs cores"
exit $status
