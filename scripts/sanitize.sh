#!/usr/bin/env bash
# Builds the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang, in
# build/asan) and runs them; any finding aborts its test, so the run fails.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build_lock
bash "$root/scripts/setup.sh"
build=$root/build/asan

configure_sanitize "$build"
cmake --build "$build"
build_unlock
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
