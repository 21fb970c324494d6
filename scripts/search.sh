#!/usr/bin/env bash
# Runs the search of the unit tests over COUNT worlds (default 100000) in each of the system
# code pages 936, 1252 and 65001 (or only CODEPAGE), in the native build, first of one copy
# (a schedule: the program alone, other copies being bare windows with our caption), then of two
# and three copies on one fake desktop. Each world is run on the fake and checked against every
# promise; a failure is shrunk to its smallest world and printed with the RC_PARAMS that run it
# again. Without SEED each code page draws from its own seed of the unit run; with it, all three
# draw from SEED.
#
#   bash scripts/search.sh [COUNT] [SEED] [CODEPAGE]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
count=${1:-100000}
seed=${2:-}
codepage=${3:-*}
build_lock
bash "$root/scripts/setup.sh"
build=$root/build/native

configure_native "$build"
cmake --build "$build" --target tipball_unit_tests
build_unlock

status=0
for draw in OneCopy Copies; do
    say "searching $count worlds ($draw) in code page ${3:-936, 1252 and 65001}${seed:+ from seed $seed}"
    start=$(date +%s)
    RC_PARAMS="${seed:+seed=$seed }max_success=$count" "$build/tests/unit/tipball_unit_tests" \
        --gtest_filter="Draws/Search.*/${draw}CodePage$codepage" || status=$?
    say "search ($draw): $count worlds a code page in $(( $(date +%s) - start )) s"
done
exit $status
