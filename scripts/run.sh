#!/usr/bin/env bash
# Builds the editor and starts it on a fresh copy of the sample scene (never on the committed
# sample itself). Extra arguments go to the editor instead of the copy's path. Without a
# display (a console, an SSH session) it says so and shows the command-line tool instead.
# Only the two programs are built: the tests and benchmarks are scripts/test.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
VELMORAN_BUILD_TARGETS="velmoran velmoran-cli" bash scripts/build.sh

cli_on_sample() {
  echo "\$ build/bin/velmoran-cli list samples/scene2.bin"
  build/bin/velmoran-cli list samples/scene2.bin
}

if [[ ! -x build/bin/velmoran ]]; then
  cli_on_sample
  exit
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat <<'TEXT'
The editor (build/bin/velmoran) is a desktop program: it needs a graphical session (X11 or
Wayland), and there is none here. Run this script on a desktop, or under a virtual display:

    xvfb-run -a bash scripts/run.sh

What works without a display is the command-line tool, build/bin/velmoran-cli (see README.md).
Here it is on the sample scene:

TEXT
  cli_on_sample
  exit
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/velmoran.XXXXXX")
cp samples/scene2.bin "$work/scene2.bin"
echo "Editing a copy of the sample: $work/scene2.bin"
if (($# > 0)); then exec build/bin/velmoran "$@"; fi
exec build/bin/velmoran "$work/scene2.bin"
