#!/usr/bin/env bash
# Random input for the windowed debugger: the real program (the sanitizer
# build, build-asan/bin/delvaro) under Xvfb and a window manager, in a copy
# of examples/, gets seeded random keys, commands of the command table typed
# with random arguments, clicks, drags, wheel turns, resizes and windows
# opened from the menus and closed, for the given number of minutes. It
# counts actions, crashes (the program ended with a signal or a failure
# status), hangs (the window's event loop not back in its wait for 20 s,
# ESC sent in between), sanitizer reports and stuck dialogs (a dialog still open after
# ESC, Enter and a close asked by the window manager), restarts the program
# after each, and writes every action to a replay file. Not part of .ci/run.
#
# Usage: tools/monkey.sh [-m MINUTES] [-s SEED] [-d DISPLAY] [-o DIR]
#                        [-b PROGRAM] [-r REPLAY-FILE]
#   -m  minutes to run (default 5)        -s  seed (default: from the clock)
#   -d  X display number (default 99)     -o  output folder (default build-asan/monkey-SEED)
#   -b  the program (default build-asan/bin/delvaro)
#   -r  replays the actions of a replay file instead of random ones
# The output folder holds replay.txt, the program's standard error of each
# run (run-N.err), screenshots of each finding and summary.txt.
set -uo pipefail
set -f   # action lines hold "?" and "*": no file-name expansion
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=5
seed=$(( $(date +%s) % 1000000 ))
display=99
out=
program=$root/build-asan/bin/delvaro
replay=
while getopts "m:s:d:o:b:r:" opt; do
  case $opt in
    m) minutes=$OPTARG ;; s) seed=$OPTARG ;; d) display=$OPTARG ;; o) out=$OPTARG ;;
    b) program=$OPTARG ;; r) replay=$OPTARG ;;
    *) sed -n '2,21p' "$0"; exit 2 ;;
  esac
done
[ -n "$replay" ] && seed=$(sed -n 's/^# seed //p' "$replay" | head -1)
out=${out:-$root/build-asan/monkey-$seed}
[ -x "$program" ] || { echo "monkey: no program $program (build the asan preset's delvaro)" >&2; exit 2; }
for tool in Xvfb openbox xdotool import; do
  command -v $tool >/dev/null || { echo "monkey: $tool is missing" >&2; exit 2; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -n "$replay" ] && replay=$(cd "$(dirname "$replay")" && pwd)/$(basename "$replay")
echo "monkey: seed $seed, $minutes minutes, output $out"
RANDOM=$seed

export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

actions=0 crashes=0 hangs=0 reports=0 stuck=0 exits=0 runs=0
app_pid= win= dialog_seen= dialog_age=0
replay_out=$out/replay.txt
[ -n "$replay" ] && replay_out=$out/replayed.txt
{ echo "# delvaro monkey replay"; echo "# seed $seed"; } >"$replay_out"
work=$out/work
# Leaks of the system's libraries at exit are theirs, not the program's.
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libX11.so\nleak:libxcb\n' >"$out/lsan.supp"

cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

shot() { import -window root "$out/$1.png" 2>/dev/null; }

# The sanitizers' reports in a run's standard error.
count_reports() {
  local n
  n=$(grep -cE "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" "$1" 2>/dev/null)
  echo "${n:-0}"
}

start_program() {
  runs=$((runs + 1))
  rm -rf "$work"
  cp -r "$root/examples" "$work"
  rm -f "$work"/*.lck "$work"/*.new
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:print_summary=1 LSAN_OPTIONS=suppressions=$out/lsan.supp \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=0 exec "$program") >"$out/run-$runs.out" 2>"$out/run-$runs.err" &
  app_pid=$!
  win=
  for _ in $(seq 1 120); do
    win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.5
  done
  if [ -z "$win" ]; then
    echo "monkey: run $runs: no window" >&2
    return 1
  fi
  # The main window is the biggest of the program's windows.
  local best=0 w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ $((WIDTH * HEIGHT)) -gt $best ]; then best=$((WIDTH * HEIGHT)); win=$w; fi
  done
  xdotool windowactivate --sync "$win" >/dev/null 2>&1
  echo "start" >>"$replay_out"
  return 0
}

# Ends the run and counts what its standard error reported.
end_run() {
  local why=$1
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  local n
  n=$(count_reports "$out/run-$runs.err")
  reports=$((reports + n))
  [ "$n" -gt 0 ] && echo "monkey: run $runs: $n sanitizer report(s) in run-$runs.err"
  app_pid=
  echo "# end of run $runs: $why" >>"$replay_out"
}

# ---------------------------------------------------------------- actions

keywords=()
while read -r k; do keywords+=("$k"); done < <(grep -o '{"[^"]*", Code' "$root/core/definitions.cpp" |
  sed 's/{"\(.*\)", Code/\1/' | grep -vxE 'EXIT|!|RESET|INIT')
symbols=(main fib square distance2 fill_path _main .main .fib sample.c:20 path total nodes '*' 'p' 'v' 'n')
keys=(Return Escape Tab BackSpace Delete Insert Home End Page_Up Page_Down Up Down Left Right
      F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 space a b c d e g x 0 1 9 question period comma
      ctrl+c ctrl+w ctrl+F4 ctrl+Tab ctrl+z ctrl+x ctrl+v ctrl+a ctrl+e ctrl+s ctrl+F2
      shift+F4 shift+Tab shift+Up shift+Down alt+f alt+e alt+v alt+w alt+o alt+r alt+h alt+d alt+F4)

# The generators set R (no subshells: they would not advance the seeded
# RANDOM of this shell).
pick() { local -n list=$1; R=${list[RANDOM % ${#list[@]}]}; }
hex() {
  case $((RANDOM % 6)) in
    0) printf -v R '%X' $((RANDOM % 256)) ;;
    1) printf -v R '%X' $((RANDOM * 4)) ;;
    2) printf -v R 'FEDE%04X' $((RANDOM % 65536)) ;;
    3) printf -v R '%X' $(( (RANDOM << 17 | RANDOM << 2 | RANDOM % 4) & 0xFFFFFFFF )) ;;
    4) R=7FFFFFFF ;;
    *) R=FFFFFFFF ;;
  esac
}
letters=(a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D 0 1 2 3 _)
argument() {
  local a b
  case $((RANDOM % 9)) in
    0) hex ;;
    1) hex; a=$R; hex; R="$a,$R" ;;
    2) hex; a=$R; hex; b=$R; hex; R="$a,$b,$R" ;;
    3) pick symbols ;;
    4) pick symbols; R="$R+$((RANDOM % 64))" ;;
    5) R="f$((RANDOM % 4)).txt" ;;
    6) R="/C" ;;
    7) a="'"; for ((j = 0; j < RANDOM % 8; j++)); do pick letters; a="$a$R"; done; R="$a'" ;;
    *) R="" ;;
  esac
}
command_line() {
  local line n i
  pick keywords
  line=$R
  n=$((RANDOM % 3))
  for ((i = 0; i < n; i++)); do
    argument
    if [ $i -eq 0 ]; then line="$line $R"; else line="$line,$R"; fi
  done
  R=$line
}

geometry() { eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null)"; }

# Performs one action line (as written to the replay file).
perform() {
  local what=$1; shift
  case $what in
    key) xdotool key --clearmodifiers "$1" ;;
    type) xdotool type --delay 4 -- "$*"; xdotool key Return ;;
    click) xdotool mousemove "$1" "$2" click "$3" ;;
    drag) xdotool mousemove "$1" "$2" mousedown 1 mousemove "$3" "$4" mouseup 1 ;;
    wheel) xdotool mousemove "$1" "$2" click "$3" ;;
    resize) xdotool windowsize "$win" "$1" "$2" ;;
    menu) xdotool key "alt+$1"; sleep 0.2; for ((i = 0; i < $2; i++)); do xdotool key Down; done; xdotool key Return ;;
    close) xdotool key ctrl+F4 ;;
  esac
} >/dev/null 2>&1

random_action() {
  geometry
  [ "${WIDTH:-0}" -gt 0 ] || WIDTH=1
  [ "${HEIGHT:-0}" -gt 0 ] || HEIGHT=1
  local x=$((X + RANDOM % WIDTH)) y=$((Y + RANDOM % HEIGHT))
  case $((RANDOM % 20)) in
    0|1|2|3|4|5) pick keys; R="key $R" ;;
    6|7|8|9|10) command_line; R="type $R" ;;
    11|12) R="click $x $y $((RANDOM % 3 == 0 ? 3 : 1))" ;;
    13) R="drag $x $y $((X + RANDOM % WIDTH)) $((Y + RANDOM % HEIGHT))" ;;
    14) R="wheel $x $y $((4 + RANDOM % 2))" ;;
    15) R="resize $((300 + RANDOM % 980)) $((200 + RANDOM % 800))" ;;
    16|17) pick menu_letters; R="menu $R $((RANDOM % 12))" ;;
    *) R="close" ;;
  esac
}
menu_letters=(f e v w o r h d s t)

# ---------------------------------------------------------------- checks

# Dialogs: the program's visible windows other than the main one. One that
# outlives ESC, Enter and the window manager's close is stuck.
check_dialogs() {
  local w others=()
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$w" != "$win" ] && others+=("$w")
  done
  if [ ${#others[@]} -eq 0 ]; then dialog_seen=; dialog_age=0; return 0; fi
  local first=${others[0]}
  if [ "$first" = "$dialog_seen" ]; then dialog_age=$((dialog_age + 1)); else dialog_seen=$first; dialog_age=1; fi
  case $dialog_age in
    1|2) return 0 ;;
    3) xdotool windowactivate --sync "$first" key Escape >/dev/null 2>&1 ;;
    4) xdotool windowactivate --sync "$first" key Return >/dev/null 2>&1 ;;
    5) xdotool windowclose "$first" >/dev/null 2>&1 || xdotool windowactivate "$first" key alt+F4 >/dev/null 2>&1 ;;
    *) stuck=$((stuck + 1)); shot "stuck-$runs"
       echo "monkey: run $runs: a dialog stays open (stuck-$runs.png)"
       dialog_seen=; dialog_age=0; return 1 ;;
  esac
  return 0
}

# Whether the program's main thread (the window's event loop) comes back to
# its wait for events within the seconds given: a loop that never waits
# again is hung, however busy it is.
event_loop_waits() {
  local ticks=$(($1 * 10)) state
  for ((t = 0; t < ticks; t++)); do
    [ -r "/proc/$app_pid/task/$app_pid/syscall" ] || return 0
    state=$(cut -d' ' -f1 "/proc/$app_pid/task/$app_pid/syscall" 2>/dev/null)
    case $state in 7|271|232|281) return 0 ;; esac   # poll, ppoll, epoll_wait, epoll_pwait
    sleep 0.1
  done
  return 1
}

# The program: still running, and its event loop still waiting for events.
check_program() {
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"; local status=$?
    local err=$out/run-$runs.err
    if [ $status -eq 0 ] || { [ $status -lt 128 ] && grep -q "ERROR: LeakSanitizer" "$err" &&
                              ! grep -qE "ERROR: AddressSanitizer|runtime error:" "$err"; }; then
      # Its own exit; a leak found at the exit is a sanitizer report, no crash.
      exits=$((exits + 1)); end_run "ended by its own exit, status $status"
    else
      crashes=$((crashes + 1)); shot "crash-$runs"
      echo "monkey: run $runs: ended with status $status after $actions actions (run-$runs.err)"
      end_run "crash, status $status"
    fi
    return 1
  fi
  [ -z "$win" ] && return 0
  if ! event_loop_waits 10; then
    xdotool key --window "$win" Escape >/dev/null 2>&1
    if ! event_loop_waits 10; then
      kill -0 "$app_pid" 2>/dev/null || return 0
      hangs=$((hangs + 1)); shot "hang-$runs"
      echo "monkey: run $runs: no answer for 20 s after $actions actions (hang-$runs.png)"
      kill -ABRT "$app_pid" 2>/dev/null; sleep 2
      end_run "hang"
      return 1
    fi
  fi
  check_dialogs || { end_run "stuck dialog"; return 1; }
  return 0
}

# ---------------------------------------------------------------- the run

deadline=$(( $(date +%s) + minutes * 60 ))
if [ -n "$replay" ]; then exec 3<"$replay"; fi
next_action() {
  if [ -n "$replay" ]; then
    local line
    while IFS= read -r line <&3; do
      case $line in '#'*|start) continue ;; esac
      R=$line; return 0
    done
    return 1
  fi
  random_action
}

start_program || { echo "monkey: the program does not start" >&2; exit 1; }
while [ "$(date +%s)" -lt "$deadline" ]; do
  if [ -z "$app_pid" ]; then start_program || { sleep 2; continue; }; fi
  next_action || break
  action=$R
  echo "$action" >>"$replay_out"
  # shellcheck disable=SC2086
  perform $action
  actions=$((actions + 1))
  sleep 0.05
  if [ $((actions % 10)) -eq 0 ]; then check_program || continue; fi
done
[ -n "$app_pid" ] && { check_program && end_run "time up"; }

summary="seed $seed: $actions actions, $runs runs ($exits ended by the program's own exit), $crashes crashes, $hangs hangs, $reports sanitizer reports, $stuck stuck dialogs"
echo "$summary" | tee "$out/summary.txt"
echo "monkey: replay file $replay_out"
[ $((crashes + hangs + reports + stuck)) -eq 0 ]
