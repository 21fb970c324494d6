# Sourced by the scripts: where things are, short progress lines, and the one way a build
# folder is configured (Ninja, the same flags everywhere), so any script can build in a folder
# another made.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { echo "tipball: $*" >&2; }

# configure DIR CMAKE_ARGS...: a folder configured earlier with another generator (an older
# run.sh used the default, Unix Makefiles) is cleaned first; CMake refuses to switch in place.
configure() {
  local dir=$1
  shift
  local cache=$dir/CMakeCache.txt
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    say "${dir#"$root"/} was configured with another generator: cleaning it and configuring with Ninja"
    rm -rf "$cache" "$dir/CMakeFiles"
  fi
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

# The Windows exe and the test tools (MinGW-w64, i686).
configure_win() {
  configure "$1" -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
}

# The unit tests on Linux.
configure_native() {
  configure "$1" -DCMAKE_BUILD_TYPE=Debug
}

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
configure_sanitize() {
  configure "$1" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTIPBALL_SANITIZE=ON
}

# The libFuzzer target under the same sanitizers (clang); optimised, as a fuzzer wants speed.
configure_fuzz() {
  configure "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DTIPBALL_FUZZ=ON
}

# Holds this clone's build lock until build_unlock (or the script's end): two scripts building
# the same folders at once (two run.sh, say) would trip over each other's files, and apt-get
# allows one at a time.
build_lock() {
  mkdir -p "$root/build"
  exec 9>"$root/build/.build.lock"
  if ! flock -n 9; then
    say "another script is building in this clone: waiting for it"
    flock 9
  fi
}

build_unlock() {
  exec 9>&-
}
