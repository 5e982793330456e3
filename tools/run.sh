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
cd "$root/examples"
# The windowed debugger takes its start-up options (-XG SAMPLE.ELF) from the
# project file; without a display the terminal host runs instead.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/delvaro" "$@"
fi
echo "run.sh: no display; starting the terminal host delvaro-cli instead" >&2
# The sample program is compiled by GCC: -XG selects its tool chain. The
# program named after the options is loaded when the debugger has started.
exec "$root/build/bin/delvaro-cli" -XG "$@" SAMPLE.ELF
