#!/usr/bin/env bash
# Makes build-windows/velmoran-<version>-windows-x64.zip (velmoran.exe, velmoran-cli.exe and a
# short text on how to use them, for use without installing) and the installer
# build-windows/velmoran-<version>-windows-x64.msi (win32/installer/velmoran.wxs, built with
# wixl). Builds the programs first (scripts/build-windows.sh). The version is the project's
# (CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh

version=$(sed -n 's/^project(Velmoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=velmoran-$version-windows-x64
stage=build-windows/package/$name
rm -rf "build-windows/package" "build-windows/$name.zip"
mkdir -p "$stage"
for program in velmoran velmoran-cli; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "build-windows/bin/$program.exe"
done
cp samples/scene2.bin "$stage/sample-scene2.bin"
# Windows' own line ends and a byte-order mark, so that Notepad shows the text as it is meant.
printf '\xEF\xBB\xBF' > "$stage/README.txt"
sed 's/$/\r/' >> "$stage/README.txt" <<TEXT
Velmoran $version for 64-bit Windows

velmoran.exe      the editor. Start it and choose "Файл" > "Открыть scene2.bin", or drop a
                  scene file on velmoran.exe (or on its window) to open it at once.
                  From a command prompt: velmoran.exe C:\\path\\to\\scene2.bin
                  Ctrl+O opens, Ctrl+S saves, Ctrl+F goes to the search box.
velmoran-cli.exe  the command-line tool, for scripts (run it in cmd.exe or PowerShell):
                  velmoran-cli.exe list scene2.bin
                  velmoran-cli.exe --help
sample-scene2.bin a small scene to try both on (work on a copy).

Both programs are single files with nothing to install; copy them anywhere. Record names are
read and written in the system's code page (Windows-1251 on a Russian system); velmoran-cli
reads them in another with --codepage 1250, 1251, 1252, 1253, 1254 or 1257:
                  velmoran-cli.exe list scene2.bin --codepage 1251
TEXT
(cd build-windows/package && zip -q -r "../$name.zip" "$name")
echo "package-windows: build-windows/$name.zip"

# The installer takes the same stripped programs and the editor's icon.
rm -f "build-windows/$name.msi"
cp win32/velmoran.ico "$stage/velmoran.ico"
# "Apps & features" shows the installed size: the two programs, in kilobytes.
size_kb=$(( ($(stat -c %s "$stage/velmoran.exe") + $(stat -c %s "$stage/velmoran-cli.exe") + 1023) / 1024 ))
(cd "$stage" && wixl -a x64 -D Version="$version" -D BinDir=. -D IconFile=velmoran.ico \
  -D SizeKb="$size_kb" -o "../../$name.msi" ../../../win32/installer/velmoran.wxs)
rm "$stage/velmoran.ico"
echo "package-windows: build-windows/$name.msi"
