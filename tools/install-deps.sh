#!/usr/bin/env bash
# Installs, from Debian's packages, what this machine lacks for one use of the
# project, and does nothing when all is there:
#   tools/install-deps.sh program   building and running the program (./run.sh)
#   tools/install-deps.sh tests     that, and the tests and benchmarks (./test.sh)
#   tools/install-deps.sh all       that, and clang for the fuzz targets (.ci/run)
# Not run as root, it installs through sudo; without sudo it names the missing
# packages and fails.
set -euo pipefail

program=(
  cmake make g++ pkg-config
  libxml2-dev libjpeg-dev libxcb1-dev
  qt6-base-dev qt6-wayland qt6-translations-l10n libgl-dev
)
tests=(libgtest-dev libgmock-dev libbenchmark-dev)
fuzzing=(clang libclang-rt-14-dev)

case "${1:-all}" in
  program) packages=("${program[@]}") ;;
  tests) packages=("${program[@]}" "${tests[@]}") ;;
  all) packages=("${program[@]}" "${tests[@]}" "${fuzzing[@]}") ;;
  *)
    echo "usage: $0 [program|tests|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$0: missing packages and no sudo: run this as root, or install them: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
# sudo does not pass the environment on; env sets it for apt-get itself.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
