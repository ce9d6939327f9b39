#!/usr/bin/env bash
# Coverage: builds everything but the Qt editor with clang's source-based coverage into
# build-coverage/, replays every committed fuzz corpus (fuzz/corpus/<target>) through its
# target, runs the unit tests, and prints line and branch coverage per file of platform/,
# scene/, ops/, editor/ and cli/ with a total per folder, twice:
#   1. the fuzz corpora alone (what the fuzz targets reach by themselves);
#   2. the unit tests plus the corpora.
# The HTML reports go to build-coverage/html/corpora/ and build-coverage/html/all/.
#
#   COVERAGE_JOBS   build and test jobs (default 2)
#   COVERAGE_TESTS  0 skips the unit tests (only the first table is then meaningful)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${COVERAGE_JOBS:-2}
build=build-coverage

bash scripts/install-deps.sh fuzz

flags="-O1 -g -fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" \
  -DVELMORAN_FUZZ=ON -DVELMORAN_FUZZ_SANITIZERS=-fsanitize=fuzzer \
  -DVELMORAN_BUILD_APP=OFF -DVELMORAN_BUILD_TESTS=ON -DVELMORAN_BUILD_BENCH=OFF \
  -DVELMORAN_MANUALS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

profiles=$root/$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles/corpora" "$profiles/tests"

# Every target with a committed corpus; each input is run once, without fuzzing.
targets=()
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  binary=$build/fuzz/fuzz_$target
  if [[ ! -x $binary ]]; then
    echo "coverage: no target fuzz_$target for fuzz/corpus/$target" >&2
    exit 1
  fi
  targets+=("$target")
  echo "== fuzz_$target: replaying $(ls "$corpus" | wc -l) inputs"
  LLVM_PROFILE_FILE="$profiles/corpora/$target-%p.profraw" \
    "$binary" "$corpus"* >"$profiles/corpora/$target.log" 2>&1 || {
    tail -20 "$profiles/corpora/$target.log"
    echo "coverage: fuzz_$target fails on its corpus" >&2
    exit 1
  }
done

if [[ ${COVERAGE_TESTS:-1} != 0 ]]; then
  echo "== unit tests"
  # %4m: the processes of one binary share a pool of four files (the tool's tests start it
  # hundreds of times).
  (cd "$build" && LLVM_PROFILE_FILE="$profiles/tests/%4m.profraw" QT_QPA_PLATFORM=offscreen \
    ctest --timeout 900 -j "$jobs" >"$profiles/tests.log" 2>&1) || {
    grep -E "tests passed|Failed|\*\*\*" "$profiles/tests.log" | tail -20
    echo "coverage: unit tests fail" >&2
    exit 1
  }
  grep -E "tests passed" "$profiles/tests.log"
fi

llvm-profdata-14 merge -sparse -o "$profiles/corpora.profdata" "$profiles"/corpora/*.profraw
shopt -s nullglob
llvm-profdata-14 merge -sparse -o "$profiles/all.profdata" "$profiles"/corpora/*.profraw \
  "$profiles"/tests/*.profraw
shopt -u nullglob

# The same programs for both reports, so that a file no fuzz target reaches shows as 0 %.
objects=()
for target in "${targets[@]}"; do objects+=("$build/fuzz/fuzz_$target"); done
for binary in "$build"/bin/*; do
  [[ -x $binary && -f $binary ]] && objects+=("$binary")
done
object_args=("${objects[0]}")
for object in "${objects[@]:1}"; do object_args+=(-object "$object"); done
folders=(platform scene ops editor cli)
sources=("${folders[@]/#/$root/}")

# llvm-cov's per-file report as "path lines missed branches missed" for our folders.
summary() {
  llvm-cov-14 report -instr-profile="$1" "${object_args[@]}" "${sources[@]}" 2>/dev/null |
    awk -v root="$root/" '
      index($1, root) == 1 || $1 !~ /^\// && $1 ~ /^(platform|scene|ops|editor|cli)\// {
        path = $1; sub(root, "", path)
        # Filename, Regions, Missed, Cover, Functions, Missed, Executed, Lines, Missed,
        # Cover, Branches, Missed, Cover
        print path, $8, $9, $11, $12
      }'
}

table() {
  local title=$1 profile=$2
  echo
  echo "== $title"
  printf '%-36s %7s %7s %7s  %7s %7s %7s\n' file lines missed "line%" branches missed "branch%"
  summary "$profile" | sort | awk '
    function pct(total, missed) { return total ? sprintf("%.1f", 100 * (total - missed) / total) : "-" }
    function row(name, l, lm, b, bm) {
      printf "%-36s %7d %7d %7s  %7d %7d %7s\n", name, l, lm, pct(l, lm), b, bm, pct(b, bm)
    }
    function flush() {
      if (folder != "") row(folder "/ total", fl, flm, fb, fbm)
      fl = flm = fb = fbm = 0
    }
    {
      split($1, parts, "/")
      if (parts[1] != folder) { flush(); folder = parts[1] }
      row($1, $2, $3, $4, $5)
      fl += $2; flm += $3; fb += $4; fbm += $5
    }
    END { flush() }'
}

table "corpora alone, through the fuzz targets" "$profiles/corpora.profdata"
if [[ ${COVERAGE_TESTS:-1} != 0 ]]; then
  table "unit tests plus corpora" "$profiles/all.profdata"
fi

rm -rf "$build/html"
llvm-cov-14 show -format=html -show-branches=count -output-dir="$build/html/corpora" \
  -instr-profile="$profiles/corpora.profdata" "${object_args[@]}" "${sources[@]}" 2>/dev/null
llvm-cov-14 show -format=html -show-branches=count -output-dir="$build/html/all" \
  -instr-profile="$profiles/all.profdata" "${object_args[@]}" "${sources[@]}" 2>/dev/null
echo
echo "HTML: $build/html/corpora/index.html and $build/html/all/index.html"
