#!/usr/bin/env bash
# Windows: cross-builds the core, the command-line tool and the core tests with mingw-w64 into
# build-windows/, then runs the tests and a command-line round trip of the sample scene under
# Wine. Headless and non-interactive; Wine gets a fresh prefix of its own, removed afterwards.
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

# Wine: a prefix of our own, no display, no messages, no offer to install Mono or Gecko.
wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmoran-wine.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmoran-windows.XXXXXX")
export WINEPREFIX=$wine_prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$wine_prefix" "$work"
}
trap cleanup EXIT

wine=$(command -v wine || command -v wine64)
echo "Preparing the Wine prefix"
"$wine" wineboot --init >/dev/null 2>&1 || true
wineserver -w

# The build runs the test program under Wine to list its tests, so the prefix comes first.
cmake --build "$build"

# Wine takes the system's ANSI code page, in which names are read, from the locale, and its
# file names from the locale's UTF-8. The core tests expect Windows-1251, the code page of a
# Russian system; Western (Windows-1252) and Japanese (932, two bytes a character) ones check
# that the code page follows the system.
# The locales are made privately, without touching the machine's.
if [[ ! -f /usr/share/i18n/locales/ru_RU ]]; then
  echo "Installing: locales"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends locales
fi
export LOCPATH=$work/locale
mkdir -p "$LOCPATH"
for locale in ru_RU de_DE ja_JP; do
  # localedef fails on mere warnings; the locale is there all the same.
  localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" >/dev/null ||
    test -f "$LOCPATH/$locale.UTF-8/LC_CTYPE"
done
run_windows() {
  LC_ALL=ru_RU.UTF-8 "$wine" "$@"
}

# Every check runs even when an earlier one fails; the last line names those that failed.
failed=()
check() {
  local name=$1
  shift
  echo "== $name"
  if ! "$@"; then
    failed+=("$name")
  fi
}

check "core tests (Windows-1251)" run_windows "$build/bin/velmoran_core_tests.exe"
# The name code page follows the system's: the code page tests again on other systems.
for locale in de_DE ja_JP; do
  check "code page tests ($locale)" env LC_ALL=$locale.UTF-8 "$wine" \
    "$build/bin/velmoran_core_tests.exe" --gtest_filter='WindowsCodePage.*:WindowsEnvTest.PathsAreUtf8'
done

# The sample scene through velmoran-cli.exe, with paths as a Windows user gives them (Z:\...):
# a Unix path's leading "/" would read as an option on Windows.
round_trip() {
  local cli=$build/bin/velmoran-cli.exe folder=$work/scene
  mkdir -p "$folder"
  local out
  out=$("$wine" winepath -w "$folder/scene2.bin" | tr -d '\r')
  run_windows "$cli" save samples/scene2.bin --output "$out" &&
    cmp samples/scene2.bin "$folder/scene2.bin" &&
    run_windows "$cli" check "$out" &&
    run_windows "$cli" save "$out" &&
    cmp samples/scene2.bin "$folder/scene2.bin" &&
    test "$(ls -A "$folder")" = scene2.bin &&
    test -n "$(run_windows "$cli" list "$out")"
}
check "velmoran-cli round trip of samples/scene2.bin" round_trip

# Arguments reach the tool as UTF-16 and its output leaves as UTF-8, whatever the system's
# code page: a Japanese folder on a Russian system, fullwidth digits that are no number, a
# Cyrillic prefix.
unicode_arguments() {
  local cli=$build/bin/velmoran-cli.exe folder=$work/日本
  mkdir -p "$folder"
  cp samples/scene2.bin "$folder/scene2.bin"
  local scene plain first err
  scene=$("$wine" winepath -w "$folder/scene2.bin" | tr -d '\r')
  plain=$("$wine" winepath -w "$root/samples/scene2.bin" | tr -d '\r')
  first=$(run_windows "$cli" list "$plain" | head -n 1)
  test "$(run_windows "$cli" list "$scene")" = "$(run_windows "$cli" list "$plain")" || return 1
  err=$(run_windows "$cli" draw-distance "$scene" １２ 2>&1 >/dev/null) && return 1
  [[ $err == *"'１２' is not a valid floating point value" ]] || { echo "$err"; return 1; }
  run_windows "$cli" rename "$scene" --category objects --index 0 --prefix Дом &&
    test "$(run_windows "$cli" list "$scene" | head -n 1)" = "Дом$first"
}
check "velmoran-cli with Unicode arguments" unicode_arguments

if ((${#failed[@]})); then
  printf 'ci-windows: FAILED under Wine:'
  printf ' [%s]' "${failed[@]}"
  printf '\n'
  exit 1
fi
echo "ci-windows: OK: Windows cross-build, core tests and sample round trip under Wine passed"
