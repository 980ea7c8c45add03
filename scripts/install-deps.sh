#!/usr/bin/env bash
# Installs with apt-get what ZEVA needs that is not yet installed: `run` what building and running
# the programs needs, `dev` (the default) that and what the tests, the checks, the benchmarks and
# the package need too.
set -euo pipefail
mode="${1:-dev}"

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  fonts-liberation2 fonts-dejavu-core xdg-utils
  libsndfile1-dev libflac-dev libsqlite3-dev libxxhash-dev libcli11-dev
  zlib1g-dev libssl-dev
)
dev_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libebur128-dev
  xvfb xauth openbox
  clang-format clang-tidy lcov dpkg-dev lintian
  ffmpeg
)

case "$mode" in
  run) packages=("${run_packages[@]}") ;;
  dev) packages=("${run_packages[@]}" "${dev_packages[@]}") ;;
  *) echo "usage: $0 [run|dev]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}): run this as root or install sudo." >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -q
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
