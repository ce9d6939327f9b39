#!/usr/bin/env bash
# CI: makes the Debian package, installs it with apt-get as a user would, and runs the installed
# velmoran-cli and velmoran from /usr/bin: --version, and a listing of the sample scene. A
# package that was not installed before is removed again afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/package-linux.sh
version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$PWD/build/velmoran_${version}_$(dpkg --print-architecture).deb

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
was_installed=
if dpkg-query -W -f='${Status}' velmoran 2>/dev/null | grep -q "install ok installed"; then
  was_installed=1
fi
cleanup() {
  if [[ -z $was_installed ]] && dpkg-query -W velmoran >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq velmoran >/dev/null || true
  fi
}
trap cleanup EXIT

info=$(dpkg -I "$deb")
grep -E '^ (Package|Version|Architecture|Depends):' <<<"$info"
grep -q '^ Depends: .*libqt6widgets6' <<<"$info" ||
  { echo "ci-package: the package declares no dependency on Qt" >&2; exit 1; }
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$deb"

for file in /usr/bin/velmoran /usr/bin/velmoran-cli \
  /usr/share/applications/io.github.velmoran.Velmoran.desktop \
  /usr/share/icons/hicolor/scalable/apps/io.github.velmoran.Velmoran.svg \
  /usr/share/metainfo/io.github.velmoran.Velmoran.metainfo.xml; do
  dpkg -S "$file" >/dev/null || { echo "ci-package: $file is not in the package" >&2; exit 1; }
done

check() {
  local expected=$1
  shift
  local got
  got=$("$@")
  if [[ $got != "$expected" ]]; then
    echo "ci-package: $* printed '$got', expected '$expected'" >&2
    exit 1
  fi
}
cd /
check "velmoran-cli $version" /usr/bin/velmoran-cli --version
check "velmoran $version" /usr/bin/velmoran --version
listed=$(/usr/bin/velmoran-cli list "$OLDPWD/samples/scene2.bin")
expected=$(cd "$OLDPWD" && build/bin/velmoran-cli list samples/scene2.bin)
if [[ -z $listed || $listed != "$expected" ]]; then
  echo "ci-package: the installed velmoran-cli lists the sample differently" >&2
  exit 1
fi
echo "ci-package: $(basename "$deb") installs; velmoran-cli $version lists the sample"
