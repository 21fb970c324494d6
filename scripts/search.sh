#!/usr/bin/env bash
# Runs the schedule search of the unit tests over COUNT schedules (default 100000) in each of
# the system code pages 936, 1252 and 65001 (or only CODEPAGE), in the native build: each
# schedule is run on the fake and checked against every promise; a failure is shrunk to its
# smallest schedule and printed with the RC_PARAMS that run it again. Then the copies search,
# over COUNT worlds of two and three copies on one fake desktop, against the hand-over's
# promises. Without SEED each code
# page draws from its own seed of the unit run; with it, all three draw from SEED.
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

say "searching $count schedules in code page ${3:-936, 1252 and 65001}${seed:+ from seed $seed}"
start=$(date +%s)
status=0
RC_PARAMS="${seed:+seed=$seed }max_success=$count" "$build/tests/unit/tipball_unit_tests" \
    --gtest_filter="CodePages/ScheduleSearch.*/CodePage$codepage" || status=$?
say "search: $count schedules a code page in $(( $(date +%s) - start )) s"
start=$(date +%s)
RC_PARAMS="${seed:+seed=$seed }max_success=$count" "$build/tests/unit/tipball_unit_tests" \
    --gtest_filter="CodePages/CopiesSearch.*/CodePage$codepage" || status=$?
say "copies search: $count worlds a code page in $(( $(date +%s) - start )) s"
exit $status
