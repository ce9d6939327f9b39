#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64: build-windows/bin/velmoran.exe (the editor)
# and build-windows/bin/velmoran-cli.exe (the command-line tool). Both are static: they need no
# DLL beyond Windows' own. Installs what it needs and configures through
# scripts/configure-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/configure-windows.sh
build=build-windows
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
