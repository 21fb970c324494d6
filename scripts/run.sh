#!/usr/bin/env bash
# Runs tipball.exe under Wine with the given argument string, passed on exactly.
#   bash scripts/run.sh [--click] [--locale zh|en|hi] '9000;;Backup#@2;;Line one\nLine two'
# With DISPLAY set it runs on that display; otherwise on a virtual display with Wine's own
# desktop and tray, saves a screenshot once Wine has drawn the balloon and prints the PNG's path
# on stdout. Progress and what tipball's exit code means go to stderr.
#   --click        click the balloon once it is up, so its click command runs (exit code 3)
#   --locale en    code page 1252 instead of 936 (or TIPBALL_LC_ALL=en_US.UTF-8); --locale hi:
#                  65001, Windows' UTF-8 option (or TIPBALL_LC_ALL=hi_IN.UTF-8)
# Ctrl-C closes tipball (it removes its icon) and ends Wine.
# Exit status: tipball's own exit code (0 shown and timed out, 1 bad parameters, ...: the
# README's table); 125 when tipball could not be run (packages not installed, configure or build
# failed, no X server, Wine failed), with one line on stderr saying which; 130 when interrupted.
# Stdout carries the PNG's path and nothing else, apt's and the build's output included.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

opts=()
while [ $# -gt 0 ]; do
  case $1 in
    --click) opts+=(--click); shift ;;
    --locale) opts+=(--locale "${2-}"); shift $(($# > 1 ? 2 : 1)) ;;
    --locale=*) opts+=("$1"); shift ;;
    -h | --help) sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -gt 1 ]; then
  say "give the argument string as one argument, in single quotes: bash scripts/run.sh 'A;;B;;C'"
  exit 125
fi

# Whatever fails before tipball runs ends with 125 and one line saying what failed: the caller
# must never take apt's or cmake's own status for one of tipball's exit codes. errtrace: the
# trap holds inside the functions of lib.sh too.
set -E
trap 'say "run.sh failed before tipball ran (line $LINENO: $BASH_COMMAND)"; exit 125' ERR

build_lock
say "checking the packages it needs (scripts/setup.sh; the first time this installs them)"
# apt and dpkg print to stdout; ours carries the PNG's path alone.
if ! bash "$root/scripts/setup.sh" >&2; then
  trap - ERR
  if [ "$(id -u)" -ne 0 ]; then
    say "setting up failed: scripts/setup.sh could not install what it needs (it must run as root)"
  else
    say "setting up failed: scripts/setup.sh could not install what it needs (its messages are above)"
  fi
  exit 125
fi
say "building build/win"
log=$root/build/run-build.log
: >"$log"
if ! configure_win "$root/build/win" >>"$log" 2>&1; then
  trap - ERR
  tail -n 30 "$log" >&2
  say "configuring build/win failed (full log: ${log#"$root"/})"
  exit 125
fi
if ! cmake --build "$root/build/win" >>"$log" 2>&1; then
  trap - ERR
  tail -n 30 "$log" >&2
  say "the build failed (full log: ${log#"$root"/})"
  exit 125
fi
build_unlock
trap - ERR
exec python3 "$root/scripts/run_balloon.py" --exe-dir "$root/build/win" "${opts[@]}" -- "${1-}"
