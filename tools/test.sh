#!/usr/bin/env bash
# Sets up, builds and runs every test. With "asan" as argument the same suite
# runs under AddressSanitizer and UndefinedBehaviorSanitizer. Each part's time
# is printed at its end.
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
  ctest --preset "$preset" -j "$(nproc)"
  echo "test: the suite took $((SECONDS - start)) s"
  exit
fi
# The journeys (label e2e) wait on the program most of their time: twice as
# many of them as there are cores run at once, after the rest of the suite.
rc=0
ctest --preset "$preset" -j "$(nproc)" -LE e2e || rc=1
echo "test: the suite but the journeys took $((SECONDS - start)) s"
start=$SECONDS
ctest --preset "$preset" -j "$((2 * $(nproc)))" -L e2e || rc=1
echo "test: the journeys took $((SECONDS - start)) s"
exit $rc
