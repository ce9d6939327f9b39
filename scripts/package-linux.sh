#!/usr/bin/env bash
# Makes build/velmoran_<version>_amd64.deb: velmoran and velmoran-cli in /usr/bin, the desktop
# entry, the icon and the AppStream metadata, with the package's dependencies declared (see
# `dpkg -I`). Builds first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bash scripts/install-deps.sh package
cmake --build build --target package
version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/velmoran_${version}_$(dpkg --print-architecture).deb
test -f "$deb"
echo "package-linux: $deb"
