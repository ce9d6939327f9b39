#!/usr/bin/env bash
# CI: makes the Debian package and checks it as a Debian packager would: lintian (only the two
# tags that wait for the owner's licence and contact are let through), then installs it with
# apt-get as a user would and checks what got installed: desktop-file-validate, appstreamcli
# and appstream-util on the metadata, man on each manual page, xdg-mime on a scene and an
# exchange file, the completion of velmoran-cli, and both programs run from /usr/bin
# (--version, --help, a usage error without a display, a listing of the sample). A package that
# was not installed before is removed again afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/package-linux.sh
version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$PWD/build/velmoran_${version}_$(dpkg --print-architecture).deb
app_id=io.github.velmoran.Velmoran

fail() {
  echo "ci-package: $*" >&2
  exit 1
}

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
was_installed=
if dpkg-query -W -f='${Status}' velmoran 2>/dev/null | grep -q "install ok installed"; then
  was_installed=1
fi
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  if [[ -z $was_installed ]] && dpkg-query -W velmoran >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq velmoran >/dev/null || true
  fi
}
trap cleanup EXIT

info=$(dpkg -I "$deb")
grep -E '^ (Package|Version|Architecture|Depends|Homepage):' <<<"$info"
grep -q '^ Depends: .*libqt6widgets6' <<<"$info" || fail "the package declares no dependency on Qt"

# lintian: errors and warnings, but for the missing copyright file and the maintainer without
# an address, which wait for the owner.
findings=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
echo "lintian:"
sed 's/^/  /' <<<"$findings"
unexpected=$(grep -vE '^[EW]: velmoran: (no-copyright-file|malformed-contact)( |$)' <<<"$findings" || true)
[[ -z $unexpected ]] || fail "lintian found more than the two tags that wait for the owner"

DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --reinstall "$deb" >/dev/null

for file in /usr/bin/velmoran /usr/bin/velmoran-cli \
  /usr/share/applications/$app_id.desktop \
  /usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  /usr/share/metainfo/$app_id.metainfo.xml \
  /usr/share/mime/packages/$app_id.xml \
  /usr/share/man/man1/velmoran.1.gz /usr/share/man/man1/velmoran-cli.1.gz \
  /usr/share/bash-completion/completions/velmoran-cli \
  /usr/share/doc/velmoran/changelog.gz; do
  dpkg -S "$file" >/dev/null || fail "$file is not in the package"
done

dpkg-deb -x "$deb" "$work/package"
desktop-file-validate /usr/share/applications/$app_id.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml || fail "appstreamcli"
appstream-util validate --nonet /usr/share/metainfo/$app_id.metainfo.xml || fail "appstream-util"
grep -q "<release version=\"$version\"" /usr/share/metainfo/$app_id.metainfo.xml ||
  fail "the metadata has no release $version"
zcat "$work/package/usr/share/doc/velmoran/changelog.gz" | head -1 | grep -q "^velmoran ($version)" ||
  fail "the changelog does not begin with $version"

# Each manual page: formatted without a warning, with its name and the program's options. Read
# from the package itself (as is the changelog above): some systems, container images among them,
# leave /usr/share/man and /usr/share/doc out of what they install.
for page in velmoran velmoran-cli; do
  warnings=$(man --warnings -l "$work/package/usr/share/man/man1/$page.1.gz" 2>&1 >"$work/$page.txt")
  [[ -z $warnings ]] || fail "man $page: $warnings"
  grep -q "^NAME" "$work/$page.txt" && grep -q -- "--version" "$work/$page.txt" ||
    fail "man $page lacks its name or options"
done
grep -q "init-scripts" "$work/velmoran-cli.txt" || fail "man velmoran-cli lacks the categories"

# File types, as a file manager finds them.
cp samples/scene2.bin "$work/scene2.bin"
printf '\x10\x40\x06\x00\x00\x00' >"$work/tree.dnc"
check() {
  local expected=$1
  shift
  local got
  got=$("$@") || true
  [[ $got == "$expected" ]] || fail "$* printed '$got', expected '$expected'"
}
check application/x-velmoran-scene xdg-mime query filetype "$work/scene2.bin"
check application/x-velmoran-dnc xdg-mime query filetype "$work/tree.dnc"
check $app_id.desktop xdg-mime query default application/x-velmoran-scene

# The completion, as bash-completion loads it: COMPREPLY for the words given.
complete_words() {
  bash -c 'source /usr/share/bash-completion/bash_completion
           source /usr/share/bash-completion/completions/velmoran-cli
           COMP_WORDS=(velmoran-cli "$@"); COMP_CWORD=$#
           COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
           _velmoran_cli; echo "${COMPREPLY[*]}"' complete "$@"
}
cd "$work"
check "list" complete_words li
check "dump draw-distance delete diff" complete_words help d
check "objects definitions init-scripts other" complete_words list scene2.bin --category ""
check "1250 1251 1252 1253 1254 1257" complete_words list scene2.bin --codepage ""
check "--category --codepage --null --help" complete_words list scene2.bin --
check "scene2.bin" complete_words rename sce
cd - >/dev/null

# The installed programs.
cd /
check "velmoran-cli $version" /usr/bin/velmoran-cli --version
check "velmoran $version" /usr/bin/velmoran --version
/usr/bin/velmoran --help | grep -q "^Usage: velmoran" || fail "velmoran --help shows no usage"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/velmoran --bogus 2>/dev/null || code=$?
[[ $code == 2 ]] || fail "velmoran --bogus ended with $code, expected 2"
listed=$(/usr/bin/velmoran-cli list "$OLDPWD/samples/scene2.bin")
expected=$(cd "$OLDPWD" && build/bin/velmoran-cli list samples/scene2.bin)
[[ -n $listed && $listed == "$expected" ]] || fail "the installed velmoran-cli lists the sample differently"
echo "ci-package: $(basename "$deb") passes lintian, installs, and its files pass their checkers"
