#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang into build-fuzz/, replays each committed
# seed corpus (fuzz/corpus/<target>: every corpus there has its target, and every one is
# replayed), then fuzzes each target for a bounded time. A crash, a
# sanitizer report, a broken check or a time-out fails the script; the input that caused it
# is kept as build-fuzz/findings/<target>-crash-... (add it to the target's corpus once
# fixed).
#
#   FUZZ_SECONDS   time per target (default 30)
#   FUZZ_TARGETS   targets to run (default: all, one per folder of fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
all_targets=()
for corpus in fuzz/corpus/*/; do all_targets+=("$(basename "$corpus")"); done
targets=(${FUZZ_TARGETS:-${all_targets[@]}})

bash scripts/install-deps.sh fuzz

# Every library under test is built with coverage and the sanitizers; the targets add
# libFuzzer's main themselves (fuzz/CMakeLists.txt).
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g -fsanitize-ignorelist=$(pwd)/fuzz/ubsan.ignorelist"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags" -DVELMORAN_FUZZ=ON \
  -DVELMORAN_BUILD_APP=OFF -DVELMORAN_BUILD_TESTS=OFF -DVELMORAN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}

findings=build-fuzz/findings
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
  binary=build-fuzz/fuzz/fuzz_$target
  corpus=fuzz/corpus/$target
  # A target's own dictionary, or the tags and counts of the format.
  dict=fuzz/$target.dict
  [[ -f $dict ]] || dict=fuzz/scene.dict
  # Editing sessions are events and journals are their own format, not scene bytes.
  [[ $target == edit_session || $target == journal ]] && dict=

  echo "== fuzz_$target: replaying $(ls "$corpus" | wc -l) seeds"
  if ! "$binary" -runs=0 "$corpus" 2>"$findings/$target-replay.log"; then
    tail -40 "$findings/$target-replay.log"
    echo "fuzz_$target: FAILED on the committed corpus" >&2
    status=1
    continue
  fi

  echo "== fuzz_$target: fuzzing for ${seconds}s"
  # New inputs go to a scratch folder; the committed corpus is only read.
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmoran-fuzz-$target.XXXXXX")
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 ${dict:+-dict="$dict"} \
       -print_final_stats=1 -artifact_prefix="$findings/$target-" \
       "$scratch" "$corpus" 2>"$findings/$target.log"; then
    grep -E '^stat::number_of_executed_units' "$findings/$target.log" |
      sed "s/^/fuzz_$target: /"
  else
    tail -60 "$findings/$target.log"
    echo "fuzz_$target: FAILED; the input is in $findings/" >&2
    status=1
  fi
  rm -rf "$scratch"
done

if ((status == 0)); then
  echo "fuzz: ${#targets[@]} passed, 0 failed"
else
  echo "fuzz: failures found (see above)" >&2
fi
exit "$status"
