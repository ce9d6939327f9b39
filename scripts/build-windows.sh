#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64: build-windows/bin/velmoran.exe (the editor)
# and build-windows/bin/velmoran-cli.exe (the command-line tool). Both are static: they need no
# DLL beyond Windows' own. Installs what it needs through scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh windows

build=build-windows
if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVELMORAN_BUILD_APP=OFF -DVELMORAN_BUILD_BENCH=OFF
fi
cmake --build "$build" --target velmoran velmoran-cli

# No runtime DLL of the compiler may be needed.
for program in velmoran velmoran-cli; do
  if x86_64-w64-mingw32-objdump -p "$build/bin/$program.exe" |
    grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)'; then
    echo "build-windows: $program.exe needs a DLL of the compiler" >&2
    exit 1
  fi
done
echo "build-windows: $build/bin/velmoran.exe and $build/bin/velmoran-cli.exe"
