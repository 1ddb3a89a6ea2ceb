#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Arguments
# go to CMake's configure of build/ (CI gives -DWERROR=ON).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
