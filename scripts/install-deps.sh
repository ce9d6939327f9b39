#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent: does nothing when all are
# there. Extra package sets: "fuzz" (clang and its sanitizer runtime), "windows" (mingw-w64,
# Wine, and what the editor's end-to-end check and the package need), "screenshot" (Xvfb and ImageMagick),
# "package" (what CPack needs to make the Debian package and find its dependencies, and the
# checkers scripts/ci-package.sh runs on it).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools libcli11-dev rapidjson-dev libxxhash-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core dpkg-dev help2man
          qt6-translations-l10n)
for set in "$@"; do
  case "$set" in
    fuzz) packages+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 locales fonts-wine xvfb xauth xdotool zip unzip x11-apps msitools wixl) ;;
    screenshot) packages+=(xvfb xauth imagemagick x11-apps) ;;
    package) packages+=(file lintian desktop-file-utils appstream appstream-util
                        shared-mime-info xdg-utils libfile-mimeinfo-perl bash-completion man-db) ;;
    *) echo "install-deps.sh: unknown package set '$set'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
