#!/usr/bin/env bash
# Installs, from Debian packages, whatever the build and the tests need and the
# machine lacks. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make ninja-build
  libgtest-dev libbenchmark-dev
  libcli11-dev libfmt-dev nlohmann-json3-dev libcairo2-dev libboost-dev libeigen3-dev libssl-dev
  python3 libpugixml-dev
  python3-numpy python3-matplotlib python3-pytest python3-setuptools python3-venv
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Another apt run (an unattended upgrade, a second install) holds the package
# lock for a while; wait for it this long before giving up.
lock_wait_seconds=${KORVALIN_APT_LOCK_WAIT:-600}

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# apt-get ARGS..., waiting for another apt run's lock up to lock_wait_seconds:
# DPkg::Lock::Timeout covers dpkg's lock; the lock of the package lists, which
# `update` takes, is waited for here by trying again.
apt_get_waiting() {
  local deadline=$((SECONDS + lock_wait_seconds)) errors status
  errors=$(mktemp)
  while :; do
    status=0
    $sudo apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$errors" ||
      [ "$SECONDS" -ge "$deadline" ]; then
      break
    fi
    sleep 5
  done
  cat "$errors" >&2
  if [ "$status" -ne 0 ] && grep -q 'Could not get lock' "$errors"; then
    echo "install-deps.sh: another apt run held the package lock for ${lock_wait_seconds} s;" \
      "let it finish (or set KORVALIN_APT_LOCK_WAIT) and run this again" >&2
  fi
  rm -f "$errors"
  return "$status"
}

apt_get_waiting update -qq
apt_get_waiting install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
