#!/usr/bin/env bash
# Builds tipball.exe and packs dist/tipball-<VERSION>-win32.zip: tipball.exe, README.md and
# SHA256SUMS (sha256sum's format, for the other two). The same commit gives the same zip bytes:
# fixed member order, times and attributes, and the exe itself is reproducible (scripts/repro.sh).
#
#     bash scripts/release.sh [--build-dir DIR] [--out-dir DIR]
#
# DIR defaults: build/win (the README's build folder) and dist. Member times come from
# SOURCE_DATE_EPOCH, or from the last commit's date when it is not set. Run after scripts/setup.sh.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build="$root/build/win"
out="$root/dist"
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=$(realpath -m "$2"); shift 2 ;;
    --out-dir) out=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: bash scripts/release.sh [--build-dir DIR] [--out-dir DIR]" >&2; exit 2 ;;
  esac
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
     [ -z "$SOURCE_DATE_EPOCH" ]; then
    echo "release: no git history to date the zip from: set SOURCE_DATE_EPOCH" >&2
    exit 1
  fi
fi
export SOURCE_DATE_EPOCH

# Others will rebuild the commit to check the exe: say when this one is not what was committed.
if git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1 &&
   ! git -C "$root" diff --quiet HEAD -- . 2>/dev/null; then
  echo "release: warning: the tree differs from the last commit; the zip is built from it as it is" >&2
fi

version=$(python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import make_version
print(make_version.read_version()[0])' "$root/res")

configure_win "$build"
cmake --build "$build" --target tipball >/dev/null

# No release of an exe that fails its own checks.
python3 "$root/tests/exe/check_exe.py" "$build/tipball.exe" >/dev/null

mkdir -p "$out"
zip="$out/tipball-$version-win32.zip"
python3 -B - "$zip" "$build/tipball.exe" "$root/README.md" <<'PYTHON'
import hashlib
import os
import sys
import time
import zipfile

zip_path, exe, readme = sys.argv[1:]
# Zip times are local DOS times from 1980 on, in 2-second steps: the UTC fields of the epoch.
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]

members = [("tipball.exe", open(exe, "rb").read(), 0o755),
           ("README.md", open(readme, "rb").read(), 0o644)]
sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
               for name, data, _ in sorted(members))
members.append(("SHA256SUMS", sums.encode("ascii"), 0o644))

temporary = zip_path + ".tmp"
with zipfile.ZipFile(temporary, "w") as archive:
    for name, data, mode in members:
        info = zipfile.ZipInfo(name, date_time=stamp)
        info.create_system = 3  # Unix, on every host, so the mode bits below mean one thing
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, data, compresslevel=9)
os.replace(temporary, zip_path)
PYTHON

echo "zip: $zip"
echo "tipball.exe SHA-256: $(sha256sum "$build/tipball.exe" | cut -d' ' -f1)"
echo "zip SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
# The exe's bytes are those of this toolchain: name it, so a check can be made with the same one.
toolchain=$(dpkg-query -W -f='${Package} ${Version}, ' g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  mingw-w64-i686-dev 2>/dev/null || true)
echo "built with: ${toolchain}python3 $(python3 -c 'import platform; print(platform.python_version())')"
