#!/usr/bin/env bash
# Sets up, builds and runs every test. With "asan" as argument the same suite
# runs under AddressSanitizer and UndefinedBehaviorSanitizer, each test
# program whole with its tests shuffled. Each part's time is printed at its
# end.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
start=$SECONDS
bash tools/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
echo "test: set-up and build took $((SECONDS - start)) s"
start=$SECONDS
if [ "$preset" = asan ]; then
  # Under the sanitizers each test program runs whole, its tests in a random
  # order and twice over (tools/shuffle.sh, each program's seed printed): one
  # process a program instead of one a test, whose start and end the
  # sanitizers make slow. The suite's other tests (those without the label
  # gtest) run through CTest, but the journeys and the checks of the source
  # tree (labels e2e and source), which are the same in every build. (Not
  # through the preset: its label filter would take the place of this one.)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  rc=0
  SHUFFLE_SECONDS=${SHUFFLE_SECONDS:-2400} bash tools/shuffle.sh build-asan || rc=1
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$(nproc)" -LE 'e2e|source|gtest' || rc=1
  echo "test: the suite took $((SECONDS - start)) s"
  exit $rc
fi
# The journeys (label e2e) wait on the program most of their time: twice as
# many of them as there are cores run at once, after the rest of the suite.
# (On two cores all of them took 171 s so, 210 s three to a core, whose
# overload cost half as much processor time again.)
rc=0
ctest --preset "$preset" -j "$(nproc)" -LE e2e || rc=1
echo "test: the suite but the journeys took $((SECONDS - start)) s"
start=$SECONDS
ctest --preset "$preset" -j "$((2 * $(nproc)))" -L e2e || rc=1
echo "test: the journeys took $((SECONDS - start)) s"
exit $rc
