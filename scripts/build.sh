#!/usr/bin/env bash
# Builds the Windows exe and test tools (MinGW-w64, i686) in build/win and the native unit tests
# in build/native.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build_lock
bash "$root/scripts/setup.sh"

configure_win "$root/build/win"
cmake --build "$root/build/win"

configure_native "$root/build/native"
cmake --build "$root/build/native"
