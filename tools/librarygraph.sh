#!/usr/bin/env bash
# The graph of the program's libraries, drawn from the build files, and the
# check that it has no cycle.
#
#   tools/librarygraph.sh [BUILD_DIR]
#
# 1. `cmake --graphviz` (from a configure of its own) writes the whole target
#    graph; the edges between our own libraries and programs are kept in
#    BUILD_DIR/librarygraph/libraries.dot (`dot -Tsvg` draws it) and printed,
#    and `tsort` fails on a cycle.
# 2. The layers of the libraries, lowest first, are checked symbol by symbol:
#    no library may use a function or record that only a library above it
#    defines (a link-time cycle that the CMake graph cannot show, since a
#    header can be included without its library being linked).
#
# Exit status 0 when both hold; 1 with the offending edges or symbols.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "librarygraph: no CMake build in $build" >&2; exit 2; }

out="$build/librarygraph"
rm -rf "$out"
mkdir -p "$out"
# A configure of its own, so that the build directory is not regenerated
# while it is in use (the check runs as one of its tests).
cmake -S . -B "$out/configure" -G Ninja --graphviz="$out/all.dot" >/dev/null

# Node ids to names, then the edges between our targets (delvaro*, hvxsim).
awk '
  /\[ label = "/ { match($0, /"node[0-9]+"/); id = substr($0, RSTART, RLENGTH)
                   match($0, /label = "[^"]*"/); name[id] = substr($0, RSTART + 9, RLENGTH - 10) }
  / -> / { split($0, f, " "); a = f[1]; b = f[3]
           if (a in name && b in name) print name[a], name[b] }
' "$out/all.dot" | awk '$1 ~ /^(delvaro|hvxsim)/ && $2 ~ /^(delvaro|hvxsim)/ && $1 !~ /_(tests|bench)$/' \
  | sort -u >"$out/edges.txt"

{
  echo "digraph libraries {"
  echo "  rankdir = BT; node [shape = box];"
  awk '{ printf "  \"%s\" -> \"%s\";\n", $1, $2 }' "$out/edges.txt"
  echo "}"
} >"$out/libraries.dot"
echo "librarygraph: $(wc -l <"$out/edges.txt") edges between the libraries and programs:"
awk '{ print "  " $1 " -> " $2 }' "$out/edges.txt"
if ! tsort "$out/edges.txt" >/dev/null 2>"$out/tsort.txt"; then
  echo "librarygraph: the graph has a cycle:" >&2
  cat "$out/tsort.txt" >&2
  exit 1
fi

# The layers, lowest first: a library may use what the ones below it define.
layers=(delvaro_resources delvaro_engine delvaro_iodef delvaro_host delvaro_uilogic delvaro_qtbase
        delvaro_windows delvaro_shell)
archive() { find "$build" -name "lib$1.a" -print -quit; }
for lib in "${layers[@]}"; do
  a=$(archive "$lib")
  [ -n "$a" ] || { echo "librarygraph: lib$lib.a is not built" >&2; exit 2; }
  # Strong definitions (text, data, read-only, bss) and everything defined.
  nm -g --defined-only "$a" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDRB]$/ { print $3 }' | sort -u >"$out/$lib.strong"
  nm -g --defined-only "$a" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u >"$out/$lib.defined"
  nm -u "$a" 2>/dev/null | awk 'NF == 2 && $1 == "U" { print $2 }' | sort -u >"$out/$lib.undefined"
done

status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  lib=${layers[i]}
  # What the library needs from outside itself.
  comm -23 "$out/$lib.undefined" "$out/$lib.defined" >"$out/$lib.needs"
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    upper=${layers[j]}
    comm -12 "$out/$lib.needs" "$out/$upper.strong" >"$out/$lib.from.$upper"
    if [ -s "$out/$lib.from.$upper" ]; then
      echo "librarygraph: $lib uses $(wc -l <"$out/$lib.from.$upper") symbol(s) of $upper, a library above it:" >&2
      head -20 "$out/$lib.from.$upper" | c++filt | sed 's/^/  /' >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "librarygraph: no cycle; each of ${layers[*]} uses only the libraries below it"
exit "$status"
