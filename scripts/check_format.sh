#!/usr/bin/env bash
# Fails unless every C++ file of the project is as clang-format 14 (Debian 12's, which setup.sh
# installs) writes it with .clang-format. Versions format differently, so another is refused.
# Lists the files that differ; `clang-format -i FILE` mends one.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
want=14

version=$(clang-format --version 2>/dev/null || true)
if ! [[ $version =~ version\ $want\. ]]; then
  say "the format check needs clang-format $want (Debian 12's; scripts/setup.sh installs it), found: ${version:-none}"
  exit 1
fi

# What the build writes, and the clone's own git data, are no sources.
mapfile -t files < <(find "$root" \( -path "$root/build" -o -path "$root/dist" -o -path "$root/.git" \) \
  -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  say "these files are not formatted as clang-format $want writes them:"
  grep -o '^[^:]*\.\(cpp\|h\):' <<<"$report" | sort -u | sed "s|^$root/|  |; s|:$||" >&2
  exit 1
fi
say "format: ${#files[@]} C++ files as clang-format $want writes them"
