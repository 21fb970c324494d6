#!/usr/bin/env bash
# Builds the fuzz target (clang, libFuzzer, ASan + UBSan, in build/fuzz) and runs it for
# SECONDS (default 60) from the seeds in tests/fuzz/corpus. Fails on any finding; the input
# that caused it is written to build/fuzz/findings/.
#
#   bash scripts/fuzz.sh [SECONDS]
#   build/fuzz/tests/fuzz/tipball_param_fuzzer build/fuzz/findings/crash-...   # replay one
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${1:-60}
build_lock
bash "$root/scripts/setup.sh"
build=$root/build/fuzz

configure_fuzz "$build"
cmake --build "$build" --target tipball_param_fuzzer
build_unlock

# The working corpus grows in the build folder; the seeds stay as they are checked in.
mkdir -p "$build/corpus" "$build/findings"
"$build/tests/fuzz/tipball_param_fuzzer" "$build/corpus" "$root/tests/fuzz/corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$build/findings/" -print_final_stats=1 2>"$build/fuzz.log" || {
    tail -n 60 "$build/fuzz.log"
    echo "fuzz: finding written to $build/findings/ (full log: $build/fuzz.log)"
    exit 1
}
grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$build/fuzz.log" || true
echo "fuzz: no finding in ${seconds} s"
