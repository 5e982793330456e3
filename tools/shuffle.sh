#!/usr/bin/env bash
# Runs every test program of a build whole, its tests in a random order and
# twice over, so that state one test leaves behind cannot pass unseen. The
# seed of each program is printed; `PROGRAM --gtest_shuffle --gtest_repeat=2
# --gtest_random_seed=SEED` replays a failure. SHUFFLE_EXCLUDE names programs
# to leave out (blank-separated, e.g. "e2e_tests"). Each program runs under a
# time limit (SHUFFLE_SECONDS, 1200 by default): one that hangs is killed and
# reported with its seed instead of holding the run.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0
pids=()
names=()
logs=$(mktemp -d)
for program in "$build"/bin/*_tests; do
  name=$(basename "$program")
  case " ${SHUFFLE_EXCLUDE:-} " in *" $name "*) echo "shuffle: $name left out"; continue ;; esac
  seed=$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))
  echo "shuffle: $name --gtest_random_seed=$seed"
  # What Qt keeps for the life of the process is no leak of ours (as in CTest).
  lsan=""
  case "$name" in shell_tests|windows_tests) lsan="suppressions=$PWD/tests/windows/lsan.supp" ;; esac
  (cd "$build" && LSAN_OPTIONS="${LSAN_OPTIONS:-$lsan}" timeout -k 10 "${SHUFFLE_SECONDS:-1200}" "bin/$name" \
     --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=$seed >"$logs/$name.log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "shuffle: ${names[$i]} FAILED"
    # timeout's status when it had to end the program.
    [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] && echo "shuffle: ${names[$i]} did not end within ${SHUFFLE_SECONDS:-1200} s"
    grep -E "Randomizing|FAILED|Failure" "$logs/${names[$i]}.log" | head -40
  fi
done
rm -rf "$logs"
[ $failed -eq 0 ] && echo "shuffle: every test program passed in a random order, twice"
exit $failed
