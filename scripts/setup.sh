#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing (as
# root), or prints the command that installs them. Arguments name further
# packages to check.
set -euo pipefail

# The Python module (built when they are present) needs pybind11, the
# headers of Debian's Python and its numpy.
packages=(cmake make g++ libcxxopts-dev libgtest-dev libarchive-dev zlib1g-dev
          pybind11-dev python3-dev python3-numpy "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "lindrak needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; then
  apt-get update >/dev/null
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
