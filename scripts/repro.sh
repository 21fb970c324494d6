#!/usr/bin/env bash
# Builds tipball.exe twice from the committed tree (git archive HEAD), in two folders of different
# names and lengths, a few seconds apart, under different time zones, locales and umasks, and fails
# unless both builds give the same bytes. Prints both SHA-256 sums; on a difference, where it starts.
#
#     bash scripts/repro.sh
#
# Needs a git checkout (a fresh clone will do) and what scripts/setup.sh installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  echo "repro: $root is no git checkout with a commit; nothing to archive" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tipball-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build_copy FOLDER TZ LOCALE UMASK: unpacks HEAD into FOLDER/src and builds only the exe.
build_copy() {
  local folder=$1 zone=$2 locale=$3 mask=$4
  mkdir -p "$folder/src"
  git -C "$root" archive --format=tar HEAD | tar -x -C "$folder/src"
  if ! (umask "$mask"
        export TZ="$zone" LC_ALL="$locale"
        cmake -S "$folder/src" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
          -DCMAKE_TOOLCHAIN_FILE="$folder/src/cmake/mingw-i686.cmake" &&
        cmake --build "$folder/build" --target tipball) >"$folder/build.log" 2>&1; then
    cat "$folder/build.log" >&2
    echo "repro: the build in $folder failed" >&2
    return 1
  fi
}

# The section (from objdump's table) that holds file offset $2 of exe $1.
section_at() {
  local index name size vma lma offset rest
  while read -r index name size vma lma offset rest; do
    # .bss has no bytes in the file: its offset is 0.
    [[ $index =~ ^[0-9]+$ ]] && ((16#$offset != 0)) || continue
    if (($2 >= 16#$offset && $2 < 16#$offset + 16#$size)); then
      echo "$name"
      return
    fi
  done < <(i686-w64-mingw32-objdump -h "$1")
  echo "the headers or padding"
}

first="$work/one"
second="$work/second-copy"
build_copy "$first" UTC C.UTF-8 022
sleep 2  # a later wall-clock second, so any time stamp the build takes would differ
build_copy "$second" Asia/Shanghai C 077

a="$first/build/tipball.exe"
b="$second/build/tipball.exe"
sha256sum "$a" "$b" | sed "s|$work/||"

if cmp -s "$a" "$b"; then
  echo "repro: the two builds are byte-identical"
  exit 0
fi

size_a=$(stat -c %s "$a")
size_b=$(stat -c %s "$b")
[ "$size_a" = "$size_b" ] || echo "repro: sizes differ: $size_a and $size_b bytes"
# cmp -l numbers bytes from 1 and prints their values in octal.
differing=$(cmp -l "$a" "$b" 2>/dev/null || true)
if [ -n "$differing" ]; then
  first_byte=$(($(head -n 1 <<<"$differing" | awk '{print $1}') - 1))
  printf 'repro: first difference at offset %d (0x%x), in %s; %d bytes differ\n' \
    "$first_byte" "$first_byte" "$(section_at "$a" "$first_byte")" "$(wc -l <<<"$differing")"
  head -n 8 <<<"$differing" | while read -r at was now; do
    printf '  0x%06x  %02x  %02x\n' $((at - 1)) $((8#$was)) $((8#$now))
  done
else
  echo "repro: the shorter file is a prefix of the longer one"
fi
echo "repro: the exe is not reproducible" >&2
exit 1
