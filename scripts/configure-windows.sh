#!/usr/bin/env bash
# Installs what the Windows cross-build needs (scripts/install-deps.sh windows) and configures
# build-windows/ for mingw-w64, once; scripts/build-windows.sh and scripts/ci-windows.sh build
# there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh windows

if [[ ! -f build-windows/build.ninja ]]; then
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DVELMORAN_BUILD_APP=OFF -DVELMORAN_BUILD_BENCH=OFF
fi
