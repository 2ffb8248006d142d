# Sourced by the bench scripts: the repository's root, the build folder and
# the output cache, and a Release build of the programs a script measures.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
out=$root/bench/out
mkdir -p "$out"

say() { echo "$@" >&2; }

# build_release "PACKAGES" TARGET...: installs or names the missing Debian
# packages, then builds the targets in Release without the tests.
build_release() {
  local packages=$1
  shift
  say "building $* (Release) in $build"
  # shellcheck disable=SC2086
  "$root/scripts/setup.sh" $packages
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLINDRAK_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
}
