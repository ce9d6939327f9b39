#!/usr/bin/env bash
# Builds the editor and starts it on a fresh copy of the sample scene (never on the committed
# sample itself). Extra arguments go to the editor instead of the copy's path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [[ -x build/bin/velmoran ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmoran.XXXXXX")
  cp samples/scene2.bin "$work/scene2.bin"
  echo "Editing a copy of the sample: $work/scene2.bin"
  if (($# > 0)); then exec build/bin/velmoran "$@"; fi
  exec build/bin/velmoran "$work/scene2.bin"
fi
# Without the editor: the command-line tool on the sample.
build/bin/velmoran-cli check samples/scene2.bin && build/bin/velmoran-cli list samples/scene2.bin
