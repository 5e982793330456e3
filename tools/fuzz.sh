#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers (in the "asan" build, clang
# with AddressSanitizer and UndefinedBehaviorSanitizer: the sanitized suite's
# build has them too) and runs each for a
# short smoke pass over its committed seeds (tests/fuzz/seeds/<name>/). The
# "display" target goes on past the reader: it shows every global of the
# loaded program and walks its types.
# Usage: tools/fuzz.sh [seconds per target, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
bash tools/setup.sh
cmake --preset asan >/dev/null
cmake --build build-asan --target delvaro_fuzzers -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
artifacts=build-asan/artifacts
mkdir -p "$artifacts"
for fuzzer in build-asan/bin/fuzz_*; do
  name=${fuzzer##*/fuzz_}
  [ "$name" = seeds ] && continue
  # The pass works on a copy: what it finds does not grow the committed seeds.
  corpus=$(mktemp -d)
  cp -r "tests/fuzz/seeds/$name/." "$corpus/"
  echo "fuzz: $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$corpus" 2>"build-asan/fuzz-$name.log" ||
    { tail -60 "build-asan/fuzz-$name.log"; rm -rf "$corpus"; exit 1; }
  grep -E "stat::number_of_executed_units|stat::new_units_added" "build-asan/fuzz-$name.log" | tr '\n' ' '
  echo
  rm -rf "$corpus"
done
