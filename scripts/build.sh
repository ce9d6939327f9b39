#!/usr/bin/env bash
# Configures (once) and builds the project into build/. Binaries land in build/bin/. The build
# has Debian's hardening flags (dpkg-buildflags), so that the one build is both tested and
# packaged (scripts/package-linux.sh). VELMORAN_BUILD_TARGETS, when set, names the only targets
# to build (scripts/run.sh builds just the programs); otherwise everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORAN_DEBIAN_HARDENING=ON
fi
if [[ -n ${VELMORAN_BUILD_TARGETS:-} ]]; then
  read -r -a targets <<<"$VELMORAN_BUILD_TARGETS"
  cmake --build build --target "${targets[@]}"
else
  cmake --build build
fi
