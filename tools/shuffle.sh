#!/usr/bin/env bash
# Runs every test program of a build whole, its tests in a random order and
# twice over, so that state one test leaves behind cannot pass unseen. The
# seed of each program is printed; `PROGRAM --gtest_shuffle --gtest_repeat=2
# --gtest_random_seed=SEED` replays a failure. SHUFFLE_EXCLUDE names programs
# to leave out (blank-separated, e.g. "e2e_tests"). As many programs run at
# once as there are cores (SHUFFLE_JOBS), the largest first: more would only
# stretch each test's own waits on a small machine. Each program runs under a
# time limit (SHUFFLE_SECONDS, 1200 by default): one that hangs is killed and
# reported with its seed instead of holding the run. A program that did not
# end through the test framework (a sanitizer stopped it, a crash) is
# reported with the end of its output, which says where.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${SHUFFLE_JOBS:-$(nproc)}
limit=${SHUFFLE_SECONDS:-1200}
names=()
logs=$(mktemp -d)
start=$SECONDS
# The largest programs hold the most tests: they start first.
for program in $(ls -S "$build"/bin/*_tests); do
  name=$(basename "$program")
  case " ${SHUFFLE_EXCLUDE:-} " in *" $name "*) echo "shuffle: $name left out"; continue ;; esac
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  seed=$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))
  echo "shuffle: $name --gtest_random_seed=$seed"
  # What Qt keeps for the life of the process is no leak of ours (as in CTest).
  lsan=""
  case "$name" in shell_tests|windows_tests) lsan="suppressions=$PWD/tests/windows/lsan.supp" ;; esac
  (cd "$build" && LSAN_OPTIONS="${LSAN_OPTIONS:-$lsan}" timeout -k 10 "$limit" "bin/$name" \
     --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=$seed >"$logs/$name.log" 2>&1
   echo $? >"$logs/$name.rc"
   echo $((SECONDS - start)) >"$logs/$name.time") &
  names+=("$name")
done
wait
failed=0
for name in "${names[@]}"; do
  rc=$(cat "$logs/$name.rc" 2>/dev/null || echo 255)
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "shuffle: $name FAILED"
    # timeout's status when it had to end the program.
    [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] && echo "shuffle: $name did not end within $limit s"
    grep -E "Randomizing|FAILED|Failure" "$logs/$name.log" | head -40
    [ "$rc" -ne 1 ] && tail -60 "$logs/$name.log"
  else
    ran=$(grep -m1 -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$logs/$name.log")
    echo "shuffle: $name passed ($ran, twice), $(cat "$logs/$name.time") s after the start"
  fi
done
rm -rf "$logs"
[ $failed -eq 0 ] && echo "shuffle: every test program passed in a random order, twice"
exit $failed
