#!/usr/bin/env bash
# Builds tipball.exe and packs dist/tipball-<VERSION>-win32.zip: tipball.exe, README.md,
# README.zh-CN.md, LICENSE (with CR LF line ends, which every Notepad shows: the README's full
# example opens it), example.ico (the icon the build draws, for the README's full example), the
# README's two pictures under docs/ and SHA256SUMS (sha256sum's format, for the others). Unsigned,
# the same commit gives the same zip bytes: fixed member order, times and attributes, and the exe
# itself is reproducible (scripts/repro.sh).
#
#     bash scripts/release.sh [--build-dir DIR] [--out-dir DIR]
#                             [--sign CERT.pfx [--pass-file FILE] [--timestamp URL]]
#                             [--url URL [--license SPDX]] [--homepage URL]
#
# DIR defaults: build/win (the README's build folder) and dist. Member times come from
# SOURCE_DATE_EPOCH, or from the last commit's date when it is not set. Run after scripts/setup.sh.
# Every option is checked before anything is built or written; each refusal is one line.
#
# --sign: an Authenticode signature (SHA-256 digest) on tipball.exe, with osslsigncode; SHA256SUMS
#   then lists the signed exe. The certificate's password comes from the first line of --pass-file
#   FILE, else from the environment variable TIPBALL_SIGN_PASSWORD, else it is empty; it is never
#   taken on the command line, where other users' ps would see it. --timestamp URL adds an
#   RFC 3161 time stamp from that server, so the signature stays valid after the certificate ends.
# --url: the https:// address where the zip will be published: a name ending in .zip (Scoop unzips
#   a download by that ending), the version somewhere in its path (autoupdate puts the next one
#   there), and one that stays this version's (no "latest", no query); on GitHub a release asset
#   whose tag holds the version (v5.00, 5.00, tipball-5.00, ...). Also writes the Scoop manifest
#   (OUT/tipball.json) and the winget manifest set (OUT/manifests/t/tipball/tipball/VERSION/, the
#   community repository's layout) for that address, with the zip's SHA-256 and the date of
#   SOURCE_DATE_EPOCH as the release date. The manifests write each address as a URI holds it: the
#   scheme and host in small letters, a character outside ASCII percent-encoded as UTF-8.
#   --license: the SPDX licence identifier or expression of LICENSE (MIT, the default), or
#   Proprietary, Freeware, Shareware, Public Domain; Scoop's manifest writes OR as | and AND as ,
#   (the form scoop info reads), so an expression mixing them, or with WITH or parentheses, is
#   refused, and so is one shorter than winget's 3 characters.
# --homepage: the project's own https:// page, or the folder that lists the zips (not one that
#   holds the version: Scoop's checkver reads the page for newer releases). Scoop's manifest
#   requires one: --url needs it, except on GitHub, where the repository's page is taken. The
#   manifests name it, the signature carries it, and the zip's READMEs name it beside each
#   document they link that the zip does not hold.
# An earlier run's zip and manifests in OUT are removed first, also when this run then fails.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build="$root/build/win"
out="$root/dist"
cert=""
pass_file=""
timestamp=""
url=""
homepage=""
license="MIT"
usage() {
  sed -n 's/^#     bash/usage: bash/p; s/^#  \{20,\}/      /p' "$0" >&2
  exit 2
}
fail() {
  echo "release: $*" >&2
  exit 1
}
licence_given=""
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage ;;
    --build-dir | --out-dir | --sign | --pass-file | --timestamp | --url | --homepage | --license) ;;
    *) fail "unknown option $1 (bash scripts/release.sh --help lists them)" ;;
  esac
  [ $# -ge 2 ] || fail "$1 needs a value"
  # An empty licence gets the check's own line below, with what to give instead.
  [ -n "$2" ] || [ "$1" = --license ] || fail "$1 is empty"
  case $1 in
    --build-dir) build=$(realpath -m "$2") ;;
    --out-dir) out=$(realpath -m "$2") ;;
    --sign) cert=$2 ;;
    --pass-file) pass_file=$2 ;;
    --timestamp) timestamp=$2 ;;
    --url) url=$2 ;;
    --homepage) homepage=$2 ;;
    --license) license=$2 licence_given=1 ;;
  esac
  shift 2
done

if [ -z "$cert" ] && { [ -n "$pass_file" ] || [ -n "$timestamp" ]; }; then
  fail "--pass-file and --timestamp go with --sign"
fi
[ -z "$licence_given" ] || [ -n "$url" ] || fail "--license goes with --url (it is for the manifests)"
[ -z "$cert" ] || [ -f "$cert" ] || fail "no certificate file $cert"
[ -z "$pass_file" ] || [ -r "$pass_file" ] || fail "cannot read the password file $pass_file"
[ -z "$cert" ] || command -v osslsigncode >/dev/null || fail "signing needs osslsigncode: run scripts/setup.sh"

version=$(python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import make_version
print(make_version.read_version()[0])' "$root/res")
# The addresses and the licence as the manifests' formats take them; one line for each refusal.
# What it prints is the project's page: --homepage, or a GitHub repository's own.
homepage=$(python3 -B "$root/scripts/manifests.py" check "$version" "$url" "$homepage" "$license") ||
  exit 1

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if ! SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
     [ -z "$SOURCE_DATE_EPOCH" ]; then
    fail "no git history to date the zip from: set SOURCE_DATE_EPOCH"
  fi
fi
export SOURCE_DATE_EPOCH

# Others will rebuild the commit to check the exe: say when this one is not what was committed.
if git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1 &&
   ! git -C "$root" diff --quiet HEAD -- . 2>/dev/null; then
  echo "release: warning: the tree differs from the last commit; the zip is built from it as it is" >&2
fi

configure_win "$build"
cmake --build "$build" --target tipball >/dev/null

# No release of an exe that fails its own checks.
python3 "$root/tests/exe/check_exe.py" "$build/tipball.exe" >/dev/null

# What an earlier run left describes another zip: gone before this one can fail.
zip="$out/tipball-$version-win32.zip"
rm -rf "$zip" "$out/tipball.json" "$out/manifests" "$out/winget"

work=$(mktemp -d "${TMPDIR:-/tmp}/tipball-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
exe="$build/tipball.exe"
if [ -n "$cert" ]; then
  # osslsigncode reads the password from a file and drops the CRs and LFs that end it; a file
  # holding only a line ending gives the empty password (an empty file it refuses). printf is a
  # shell builtin, so the password is on no process's command line.
  (umask 077; : >"$work/pass")
  if [ -n "$pass_file" ]; then
    IFS= read -r password <"$pass_file" || true
  else
    password=${TIPBALL_SIGN_PASSWORD-}
  fi
  printf '%s\n' "$password" >"$work/pass"
  unset password
  sign=(osslsigncode sign -pkcs12 "$cert" -readpass "$work/pass" -h sha256 -n tipball)
  [ -z "$homepage" ] || sign+=(-i "$homepage")
  [ -z "$timestamp" ] || sign+=(-ts "$timestamp")
  if ! "${sign[@]}" -in "$exe" -out "$work/tipball.exe" >"$work/sign.log" 2>&1; then
    cat "$work/sign.log" >&2
    fail "signing failed (the certificate, its password or the time-stamp server): no zip written"
  fi
  rm -f "$work/pass"
  exe="$work/tipball.exe"
  python3 "$root/tests/exe/check_exe.py" "$exe" >/dev/null
fi

mkdir -p "$out"
# The READMEs' pictures ship at the paths the READMEs link them by.
pictures=(docs/balloon.png docs/usage-help.png)
names=(tipball.exe README.md README.zh-CN.md LICENSE example.ico "${pictures[@]}")
for readme in README.md README.zh-CN.md; do
  python3 -B "$root/scripts/zip_readme.py" "$root/$readme" "$work/$readme" "$homepage" "${names[@]}"
done
# The MIT licence asks that its text travel with the program; CR LF, so Notepad shows its lines.
sed 's/\r*$/\r/' "$root/LICENSE" >"$work/LICENSE"
members=("tipball.exe=$exe" "README.md=$work/README.md" "README.zh-CN.md=$work/README.zh-CN.md"
         "LICENSE=$work/LICENSE" "example.ico=$build/res/tipball.ico")
for picture in "${pictures[@]}"; do
  members+=("$picture=$root/$picture")
done
python3 -B - "$zip" "${members[@]}" <<'PYTHON'
import hashlib
import os
import sys
import time
import zipfile

zip_path, pairs = sys.argv[1], sys.argv[2:]
# Zip times are local DOS times from 1980 on, in 2-second steps: the UTC fields of the epoch.
stamp = time.gmtime(max(int(os.environ['SOURCE_DATE_EPOCH']), 315532800))[:6]

members = []
for pair in pairs:
    name, path = pair.split('=', 1)
    with open(path, 'rb') as source:
        members.append((name, source.read(), 0o755 if name.endswith('.exe') else 0o644))
sums = ''.join(f'{hashlib.sha256(data).hexdigest()}  {name}\n'
               for name, data, _ in sorted(members))
members.append(('SHA256SUMS', sums.encode('ascii'), 0o644))

temporary = zip_path + '.tmp'
with zipfile.ZipFile(temporary, 'w') as archive:
    for name, data, mode in members:
        info = zipfile.ZipInfo(name, date_time=stamp)
        info.create_system = 3  # Unix, on every host, so the mode bits below mean one thing
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, data, compresslevel=9)
os.replace(temporary, zip_path)
PYTHON

if [ -n "$url" ]; then
  python3 -B "$root/scripts/manifests.py" write "$out" "$zip" "$version" "$url" "$homepage" \
    "$license" "$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)"
  echo "manifests: $out/tipball.json, $out/manifests/t/tipball/tipball/$version/"
fi

echo "zip: $zip"
echo "tipball.exe SHA-256: $(sha256sum "$exe" | cut -d' ' -f1)${cert:+ (signed)}"
echo "zip SHA-256: $(sha256sum "$zip" | cut -d' ' -f1)"
# The exe's bytes are those of this toolchain: name it, so a check can be made with the same one.
toolchain=$(dpkg-query -W -f='${Package} ${Version}, ' g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  mingw-w64-i686-dev 2>/dev/null || true)
echo "built with: ${toolchain}python3 $(python3 -c 'import platform; print(platform.python_version())')"
