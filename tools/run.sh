#!/usr/bin/env bash
# Sets up and builds delvaro, then runs the command debugger on its built-in
# simulated target in the bundled example directory. Lines typed on standard
# input are the debugger's commands; the end of input ends the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
log=$(mktemp)
if ! { cmake --preset default && cmake --build --preset default -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"; exit 1
fi
rm -f "$log"
# The example runs from a copy in the build directory: the debugger writes
# its project file (the window layout, the break points) and its state file
# at exit, and the tracked files in examples/ stay as they are. The program,
# its sources and the configuration are copied afresh; the project file only
# when the copy has none yet, so that the layout you leave is kept.
run="$root/build/example"
mkdir -p "$run"
for f in "$root"/examples/*; do
  case "$(basename "$f")" in
    DLVV850E2T.ZPJ) [ -e "$run/DLVV850E2T.ZPJ" ] || cp "$f" "$run/" ;;
    *) cp "$f" "$run/" ;;
  esac
done
cd "$run"
# The windowed debugger takes its start-up options (-XG SAMPLE.ELF) from the
# project file; without a display the terminal host runs instead.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/delvaro" "$@"
fi
echo "run.sh: no display; starting the terminal host delvaro-cli instead" >&2
# The sample program is compiled by GCC: -XG selects its tool chain. The
# program named after the options is loaded when the debugger has started.
exec "$root/build/bin/delvaro-cli" -XG "$@" SAMPLE.ELF
