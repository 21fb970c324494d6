#!/usr/bin/env bash
# Runs every test: the format of the C++ files, the README checks, unit tests on Linux (plain,
# then under ASan + UBSan), the exe's own checks, the release zip (signed and unsigned) and its
# manifests, two builds of the committed tree that must give the same exe, a 60 s fuzz smoke of
# the start-up, the end-to-end runs under Wine in code pages 936, 1252 and 65001, and a sample of
# worlds replayed there (the schedule search's schedules among them, as worlds of one copy).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

status=0
# First, as they take seconds and need no build.
echo "== format: every C++ file as clang-format 14 writes it"
bash "$root/scripts/check_format.sh" || status=1
echo "== docs: the README's two languages hold together; run.sh's failures before tipball runs"
python3 -m unittest discover -s "$root/tests/docs" || status=1

bash "$root/scripts/build.sh"

echo "== unit tests"
ctest --test-dir "$root/build/native" --output-on-failure -j "$(nproc)" || status=1

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/scripts/sanitize.sh" || status=1

echo "== exe checks"
python3 "$root/tests/exe/check_exe.py" "$root/build/win/tipball.exe" || status=1
python3 -m unittest discover -s "$root/tests/exe" || status=1

echo "== release: the zip, signed and unsigned, and its package manifests"
python3 -m unittest discover -s "$root/tests/release" || status=1

echo "== reproducible build: the committed tree built twice, in two folders"
bash "$root/scripts/repro.sh" || status=1

echo "== fuzz smoke: the start-up with any argument string, 60 s"
bash "$root/scripts/fuzz.sh" 60 || status=1

echo "== end-to-end tests under Wine"
python3 "$root/tests/e2e/run.py" --exe-dir "$root/build/win" || status=1

echo "== replay: a fixed sample of worlds (the search's schedules among them, one copy each) on real processes, against the fake desktop's facts"
python3 "$root/tests/e2e/replay.py" --exe-dir "$root/build/win" --sample || status=1

exit $status
