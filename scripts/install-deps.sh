#!/usr/bin/env bash
# Installs, from Debian packages, whatever the build and the tests need and the
# machine lacks. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make ninja-build
  libgtest-dev libbenchmark-dev
  libcli11-dev libfmt-dev nlohmann-json3-dev libcairo2-dev libboost-dev libeigen3-dev libssl-dev
  python3 libpugixml-dev
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
