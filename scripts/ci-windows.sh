#!/usr/bin/env bash
# Windows: cross-builds the core, velmoran-cli.exe, velmoran.exe and their tests with mingw-w64
# into build-windows/, then runs under Wine the core, editor and Win32 window tests, command-line
# round trips, the zip and the installer (installed and removed again) and one end-to-end
# scenario of the real velmoran.exe driven by xdotool. Headless
# and non-interactive: Wine gets a fresh prefix of its own and an Xvfb of its own (on a free
# display, ended by its process id), both removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/configure-windows.sh
build=build-windows

# Wine: a prefix of our own, no display, no messages, no offer to install Mono or Gecko.
wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmoran-wine.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmoran-windows.XXXXXX")
export WINEPREFIX=$wine_prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$wine_prefix" "$work"
}
trap cleanup EXIT

wine=$(command -v wine || command -v wine64)
echo "Preparing the Wine prefix"
"$wine" wineboot --init >/dev/null 2>&1 || true
# Without a window manager Wine manages its windows itself; with Managed=Y every closing
# dialog waits two seconds for one.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# Debian's Wine does not look into fonts-wine's folder: the caption buttons' Marlett and Tahoma
# go into the prefix.
cp /usr/share/wine/fonts/*.ttf "$wine_prefix/drive_c/windows/Fonts/" 2>/dev/null || true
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
# Output to a console: Wine gives a program one when it runs in a terminal (script makes one).
# The terminal's end hangs up on a wineserver started in it; the next check starts afresh.
console_output() {
  local status=0
  VELMORAN_CONSOLE_REQUIRED=1 script -qec \
    "LC_ALL=ru_RU.UTF-8 '$wine' '$build/bin/velmoran_core_tests.exe' --gtest_filter='ConsoleBuffer.*'" \
    /dev/null >/dev/null || status=$?
  wineserver -w
  return "$status"
}
check "velmoran-cli console output" console_output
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

# The zip of scripts/package-windows.sh as a user gets it: unpacked, both programs answer
# --version with the project's version (and the editor --help with its usage), and velmoran-cli lists the sample beside it as the
# cross-built one lists samples/scene2.bin.
windows_zip() {
  bash scripts/package-windows.sh >/dev/null || return 1
  local version unpacked expected
  version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  unzip -q "build-windows/velmoran-$version-windows-x64.zip" -d "$work/zip" || return 1
  unpacked=$work/zip/velmoran-$version-windows-x64
  test "$(run_windows "$unpacked/velmoran-cli.exe" --version)" = "velmoran-cli $version" &&
    test "$(run_windows "$unpacked/velmoran.exe" --version)" = "velmoran $version" &&
    run_windows "$unpacked/velmoran.exe" --help | grep -q "^Usage: velmoran \[SCENE\]" || return 1
  expected=$(run_windows "$build/bin/velmoran-cli.exe" list samples/scene2.bin)
  test -n "$expected" &&
    test "$(cd "$unpacked" && run_windows ./velmoran-cli.exe list sample-scene2.bin)" = "$expected"
}
check "the Windows zip, unpacked" windows_zip

# The installer of scripts/package-windows.sh (made by windows_zip above), as a user runs it:
# installed for this user alone without administrator rights, both programs in
# %LOCALAPPDATA%\Programs\Velmoran, a Start menu entry, "Open with" for scene and exchange
# files under HKCU\Software\Classes; then removed, leaving no file, folder or registry key.
windows_msi() {
  local version msi user_dir programs menu key
  version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  msi=$("$wine" winepath -w "$root/build-windows/velmoran-$version-windows-x64.msi" | tr -d '\r')
  user_dir=$wine_prefix/drive_c/users/$(id -un)
  programs=$user_dir/AppData/Local/Programs
  menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmoran"
  local keys=('HKCU\Software\Classes\Velmoran.Scene' 'HKCU\Software\Classes\Velmoran.Dnc'
    'HKCU\Software\Classes\.bin\OpenWithProgids' 'HKCU\Software\Classes\.dnc\OpenWithProgids'
    'HKCU\Software\Classes\Applications\velmoran.exe' 'HKCU\Software\Velmoran\Installer')
  local had_programs=
  [[ -d $programs ]] && had_programs=1
  "$wine" msiexec /i "$msi" /qn || { echo "msiexec /i failed"; return 1; }
  wineserver -w
  test "$(run_windows "$programs/Velmoran/velmoran-cli.exe" --version)" = "velmoran-cli $version" &&
    test "$(run_windows "$programs/Velmoran/velmoran.exe" --version)" = "velmoran $version" ||
    { echo "the installed programs do not answer --version"; return 1; }
  test -f "$menu/Velmoran.lnk" || { echo "no Start menu entry"; return 1; }
  for key in "${keys[@]}"; do
    "$wine" reg query "$key" >/dev/null 2>&1 || { echo "no $key"; return 1; }
  done
  "$wine" reg query 'HKCU\Software\Classes\.dnc\OpenWithProgids' /v Velmoran.Dnc >/dev/null 2>&1 &&
    "$wine" reg query 'HKCU\Software\Classes\Velmoran.Scene\shell\open\command' /ve |
    tr -d '\r' | grep -qF 'Velmoran\velmoran.exe" "%1"' || { echo "no open command"; return 1; }
  # "Apps & features": the folder the programs are in and their size, in the product's entry.
  local entry
  entry=$(for hive in HKCU HKLM; do
    "$wine" reg query "$hive\Software\Microsoft\Windows\CurrentVersion\Uninstall" /s 2>/dev/null
  done | tr -d '\r' | awk 'BEGIN { RS = "" } /DisplayName +REG_SZ +Velmoran/')
  grep -Eq 'InstallLocation +REG_SZ +.*\\Programs\\Velmoran\\$' <<<"$entry" &&
    grep -Eq '^ *Size +REG_SZ +[1-9][0-9]*$' <<<"$entry" ||
    { echo "no install location or size for Apps & features:"; echo "$entry"; return 1; }
  "$wine" msiexec /x "$msi" /qn || { echo "msiexec /x failed"; return 1; }
  wineserver -w
  for key in "${keys[@]}" 'HKCU\Software\Velmoran'; do
    if "$wine" reg query "$key" >/dev/null 2>&1; then echo "$key is left"; return 1; fi
  done
  if [[ -e $programs/Velmoran || -e $menu ]] || [[ -z $had_programs && -e $programs ]]; then
    echo "files are left after the uninstall"
    return 1
  fi
  echo "the installer installs, registers and removes everything again"
}
check "the Windows installer (msiexec /i, /x)" windows_msi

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

check "editor tests (Windows-1251)" run_windows "$build/bin/velmoran_editor_tests.exe"

# Windows need an X display: an Xvfb of our own, on a display number it finds free itself
# and writes down once it takes connections.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
# A wineserver still running from the checks above started without a display, and windows
# made under it fail ("Cannot create the window (1400)"): end it, so the next starts with one.
wineserver -k >/dev/null 2>&1 || true
wineserver -w

check "Win32 window tests" run_windows "$build/bin/velmoran_win32_tests.exe"

# The end-to-end scenario: velmoran.exe on a copy of the sample, driven with xdotool like a
# user; positions come from the window (velmoran_probe.exe reads it with window messages).
probe() { run_windows "$build/bin/velmoran_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
# The step of the scenario that runs now, named in a failure.
step_name=
step() { step_name=$1; }
# wait_for WHAT... EXPECTED: until the probe gives EXPECTED, a minute at most (a busy machine
# can take many seconds to close a dialog). A failure names the step and what the window
# showed, and leaves a screenshot of the display in the build folder.
wait_for() {
  local expected=${*: -1} got= deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    got=$(probe "${@:1:$#-1}")
    [[ $got == "$expected" ]] && return 0
    sleep 0.25
  done
  echo "velmoran.exe: step '$step_name': ${*:1:$#-1} is '$got', expected '$expected'"
  echo "velmoran.exe: the window shows title '$(probe title)', status '$(probe status)'"
  kill -0 "$xvfb_pid" 2>/dev/null || echo "velmoran.exe: Xvfb has ended"
  local shot=$root/$build/e2e-failure.xwd
  if xwd -root -silent >"$shot" 2>/dev/null; then
    echo "velmoran.exe: screenshot in $shot"
  fi
  return 1
}
click() { xdotool mousemove $(probe "$@") click 1; }
# Menus by keyboard: F10 selects the menu bar, arrows walk it.
menu() { xdotool key F10 "$@" Return; }
# Answers the file dialog that is about to open with a typed path. Keys typed while the X
# focus is still on its way to a new dialog are lost: the name box must hold the path before
# Enter is pressed, else it is typed again.
answer_dialog() {
  local attempt typed
  wait_for dialog 1 || return 1
  for attempt in 1 2 3 4 5; do
    xdotool key ctrl+a && xdotool type --delay 20 "$1"
    for _ in $(seq 20); do
      typed=$(probe dialogtext)
      [[ $typed == "$1" ]] && break
      sleep 0.25
    done
    [[ $typed == "$1" ]] && break
  done
  if [[ $typed != "$1" ]]; then
    echo "velmoran.exe: step '$step_name': the dialog's box holds '$typed', not '$1'"
    return 1
  fi
  # Enter takes the name: this dialog is gone (or the next one, asked at once for the next
  # record, is up with a name of its own). A lost key is pressed again after ten seconds.
  local deadline=$((SECONDS + 60)) pressed=$SECONDS
  xdotool key Return
  while ((SECONDS < deadline)); do
    [[ $(probe dialog) == 0 || $(probe dialogtext) != "$1" ]] && return 0
    if ((SECONDS - pressed >= 10)); then
      xdotool key Return
      pressed=$SECONDS
    fi
    sleep 0.25
  done
  wait_for dialog 0
}
end_to_end() {
  # The scene lies in a Cyrillic folder (the path argument arrives as UTF-16); the exchange
  # files in a plain one, whose name xdotool types quickly.
  local folder=$work/сцена files=$work/e2e linux_cli=$root/build/bin/velmoran-cli
  mkdir -p "$folder" "$files"
  cp samples/scene2.bin "$folder/scene2.bin"
  local scene win_folder definitions
  scene=$("$wine" winepath -w "$folder/scene2.bin" | tr -d '\r')
  win_folder=$("$wine" winepath -w "$files" | tr -d '\r')
  definitions=$("$linux_cli" list samples/scene2.bin --category definitions | wc -l)
  run_windows "$build/bin/velmoran.exe" "$scene" >/dev/null 2>&1 &
  step "start with the scene"
  wait_for title "scene2.bin — Velmoran" && wait_for count 24 || return 1
  step "categories"
  click center RadioButton2 && wait_for count "$definitions" && wait_for checked 2 &&
    click center RadioButton1 && wait_for checked 1 || return 1
  step "search"
  click center find && xdotool type --delay 20 BARREL_OBJ21 && wait_for caret 21 || return 1
  step "export two records"  # each into a file of its own (".dnc" is appended)
  click row 0 && xdotool mousemove $(probe row 2) keydown ctrl click 1 keyup ctrl &&
    wait_for selected 2 || return 1
  menu Right Down Down Down Down && answer_dialog "$win_folder\\exp1" &&
    answer_dialog "$win_folder\\exp2" ||
    return 1
  for _ in $(seq 240); do [[ -s $files/exp1.dnc && -s $files/exp2.dnc ]] && break; sleep 0.25; done
  [[ -s $files/exp1.dnc && -s $files/exp2.dnc ]] ||
    { echo "velmoran.exe: step '$step_name': no exp1.dnc and exp2.dnc in $files"; return 1; }
  step "import them again"
  menu Right Down && answer_dialog "$win_folder\\exp1.dnc" && wait_for count 25 &&
    menu Right Down && answer_dialog "$win_folder\\exp2.dnc" && wait_for count 26 &&
    wait_for title "*scene2.bin — Velmoran" || return 1
  step "rename the last imported record"
  click row 25 && wait_for selected 1 && menu Right Down Down Down Down Down Down &&
    wait_for visible Panel1 1 &&
    click center renpref && xdotool type --delay 20 new_ && click center Button1 &&
    wait_for visible Panel1 0 || return 1
  step "draw distance"
  menu Right Right Down && wait_for visible Panel2 1 && click center Edit1 &&
    xdotool key ctrl+a && xdotool type --delay 20 777 && click center Button3 &&
    wait_for visible Panel2 0 || return 1
  step "save through the menu"
  menu Down Down && wait_for status "Save complete." && wait_for title "scene2.bin — Velmoran" ||
    return 1
  # The first object renamed by the keyboard alone (the panel's field has the focus, Enter
  # renames), undone (the title loses its "*"), redone and saved with Ctrl+S.
  step "rename, undo, redo and save by keys"
  click row 0 && wait_for selected 1 && menu Right Down Down Down Down Down Down &&
    wait_for visible Panel1 1 && xdotool type --delay 20 u_ && xdotool key Return && wait_for visible Panel1 0 &&
    wait_for title "*scene2.bin — Velmoran" &&
    xdotool key ctrl+z && wait_for title "scene2.bin — Velmoran" &&
    xdotool key ctrl+y && wait_for title "*scene2.bin — Velmoran" &&
    xdotool key ctrl+s && wait_for status "Save complete." &&
    wait_for title "scene2.bin — Velmoran" || return 1
  # Two objects deleted with Del on the list, the deletion undone with Ctrl+Z, one deleted
  # again from the menu ("Удалить", the last item before the undo items) and saved.
  step "delete, undo and delete again"
  click row 1 && xdotool mousemove $(probe row 2) keydown ctrl click 1 keyup ctrl &&
    wait_for selected 2 && xdotool key Delete && wait_for count 24 &&
    wait_for title "*scene2.bin — Velmoran" && xdotool key ctrl+z && wait_for count 26 &&
    wait_for selected 2 && click row 1 && wait_for selected 1 &&
    menu Right Down Down Down Down Down Down Down && wait_for count 25 &&
    xdotool key ctrl+s && wait_for status "Save complete." || return 1
  # The first object deleted, then the program dies as in a power cut (every Wine process
  # killed, nothing closed or asked); started again, it offers the change back: Enter
  # restores it ("Восстановить" is the default), and it is saved.
  step "a change kept through a kill"
  click row 0 && wait_for selected 1 && xdotool key Delete && wait_for count 24 &&
    wait_for title "*scene2.bin — Velmoran" || return 1
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  run_windows "$build/bin/velmoran.exe" "$scene" >/dev/null 2>&1 &
  step "the recovery question answered with Enter"
  wait_for dialog up || return 1
  local deadline=$((SECONDS + 60)) pressed=-10
  while [[ $(probe dialog) == up ]] && ((SECONDS < deadline)); do
    # A key pressed while the X focus is still on its way to the box is lost: again.
    if ((SECONDS - pressed >= 5)); then
      xdotool key Return
      pressed=$SECONDS
    fi
    sleep 0.25
  done
  wait_for count 24 && wait_for title "*scene2.bin — Velmoran" &&
    xdotool key ctrl+s && wait_for status "Save complete." || return 1
  wineserver -k >/dev/null 2>&1 || true
  # The saved scene, read by the Linux tool.
  local saved=$folder/scene2.bin exported
  "$linux_cli" check "$saved" || return 1
  test "$("$linux_cli" draw-distance "$saved")" = 777 || return 1
  test "$("$linux_cli" list "$saved" | wc -l)" = 24 || return 1
  local first second
  exported=$("$linux_cli" list samples/scene2.bin | sed -n 3p)
  first=$("$linux_cli" list samples/scene2.bin | head -n 1)
  second=$("$linux_cli" list samples/scene2.bin | sed -n 2p)
  test "$("$linux_cli" list "$saved" | tail -n 2)" = "$first
new_$exported" || return 1
  # The second object is the one deleted from the menu, the first (renamed, undone and
  # redone) the one deleted before the kill.
  test "$("$linux_cli" list "$saved" | head -n 1)" = "$exported" || return 1
  ! "$linux_cli" list "$saved" | grep -qxF "$second" || return 1
  ! "$linux_cli" list "$saved" | grep -qxF "u_$first" || return 1
  "$linux_cli" dump "$saved" >/dev/null &&
    echo "velmoran.exe: the saved scene holds 24 objects, the renamed import, the second deleted, the first renamed, undone, redone and deleted before a kill that the next start recovered, and draw distance 777"
}
if [[ ! -x $root/build/bin/velmoran-cli ]]; then
  echo "Building the Linux velmoran-cli"
  [[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target velmoran-cli
fi
check "velmoran.exe end to end (xdotool)" end_to_end

if ((${#failed[@]})); then
  printf 'ci-windows: FAILED under Wine:'
  printf ' [%s]' "${failed[@]}"
  printf '\n'
  exit 1
fi
echo "ci-windows: OK: Windows cross-build, core, editor and window tests, command-line checks and the editor end to end under Wine passed"
