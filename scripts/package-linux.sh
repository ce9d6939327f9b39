#!/usr/bin/env bash
# Makes build/velmoran_<version>_amd64.deb: velmoran and velmoran-cli in /usr/bin, their
# manual pages, the completion of velmoran-cli, the file types of scenes and exchange files, the
# desktop entry, the icon, the AppStream metadata and the changelog, with the package's
# dependencies declared (see `dpkg -I`). Builds first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh package
# build/ is made with Debian's hardening flags (scripts/build.sh); one configured before that
# gets them here, and is then built once more.
if [[ -f build/CMakeCache.txt ]] && ! grep -q '^VELMORAN_DEBIAN_HARDENING:BOOL=ON' build/CMakeCache.txt; then
  cmake -DVELMORAN_DEBIAN_HARDENING=ON build >/dev/null
fi
bash scripts/build.sh
cmake --build build --target package
version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/velmoran_${version}_$(dpkg --print-architecture).deb
test -f "$deb"
echo "package-linux: $deb"
