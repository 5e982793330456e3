#!/usr/bin/env bash
# Sets up and builds delvaro, then runs the command debugger on its built-in
# simulated target in the bundled example directory. Lines typed on standard
# input are the debugger's commands; the end of input ends the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
cd "$root/examples"
exec "$root/build/bin/delvaro-cli" "$@"
