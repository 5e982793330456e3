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
# 3. The same layers include by include: a source or header of a library may
#    include only headers of its own library or of the ones below it (an enum
#    or an inline function of a header leaves no symbol for step 2 to see).
#    A source belongs to the library that compiles it (the configure's
#    compile_commands.json); a header to the library of its source of the
#    same name, else to the lowest library of the sources beside it.
#
# 4. The door: the user interface's libraries (uilogic, qtbase, windows,
#    shell) link no library of the engine but through the host library, the
#    engine's interface to its front ends (tools/enginereads.sh checks the
#    calls and includes of their files).
#
# Exit status 0 when all four hold; 1 with the offending edges, symbols or
# includes.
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
layers=(delvaro_resources delvaro_base delvaro_engine delvaro_iodef delvaro_host delvaro_uilogic delvaro_qtbase
        delvaro_windows delvaro_shell)
# (The other checks write and remove their own folders in the build
# directory meanwhile: a folder gone under find is no error here.)
archive() { find "$build" -name "lib$1.a" -print -quit 2>/dev/null || true; }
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

# Step 3: every file of a layer with its layer's rank, then its includes.
awk -v root="$PWD/" -v layers="${layers[*]}" '
  BEGIN { n = split(layers, l, " "); for (i = 1; i <= n; i++) rank[l[i]] = i }
  /"command":/ && match($0, /CMakeFiles\/[^\/ ]+\.dir\//) {
    target = substr($0, RSTART + 11, RLENGTH - 16)
    if (!(target in rank)) next
    if (!match($0, / -c [^ "]+/)) next
    file = substr($0, RSTART + 4, RLENGTH - 4)
    if (index(file, root) == 1) file = substr(file, length(root) + 1)
    print rank[target], file
  }' "$out/configure/compile_commands.json" | sort -u >"$out/sources.txt"
awk '
  { src[$2] = $1; dir = $2; sub(/\/[^\/]*$/, "", dir)
    if (!(dir in low) || $1 < low[dir]) low[dir] = $1 }
  END { for (f in src) print src[f], f
        while ((getline h < "/dev/stdin") > 0) {
          stem = h; sub(/\.h$/, ".cpp", stem); dir = h; sub(/\/[^\/]*$/, "", dir)
          if (stem in src) print src[stem], h
          else if (dir in low) print low[dir], h } }
' "$out/sources.txt" < <(git ls-files '*.h' 2>/dev/null || find . -name '*.h' -not -path './build*' | sed 's|^\./||') \
  | sort -u >"$out/owners.txt"
while read -r rank file; do
  { grep -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" 2>/dev/null || true; } \
    | sed 's/.*"\(.*\)"/\1/' | while read -r included; do echo "$rank $file $included"; done
done <"$out/owners.txt" >"$out/includes.txt"
awk -v layers="${layers[*]}" '
  BEGIN { split(layers, l, " ") }
  NR == FNR { owner[$2] = $1; next }
  { dir = $2; sub(/\/[^\/]*$/, "", dir)
    target = ($3 in owner) ? $3 : ((dir "/" $3) in owner ? dir "/" $3 : "")
    if (target != "" && owner[target] > $1)
      printf "  %s (%s) includes %s (%s)\n", $2, l[$1], target, l[owner[target]] }
' "$out/owners.txt" "$out/includes.txt" >"$out/upward-includes.txt"
if [ -s "$out/upward-includes.txt" ]; then
  echo "librarygraph: $(wc -l <"$out/upward-includes.txt") include(s) of a header of a library above the includer:" >&2
  head -20 "$out/upward-includes.txt" >&2
  status=1
fi

# Step 4: the user interface's libraries link each other and the host library.
qtside="delvaro_uilogic delvaro_qtbase delvaro_windows delvaro_shell"
awk -v qtside="$qtside" 'BEGIN { n = split(qtside, q, " "); for (i = 1; i <= n; i++) ui[q[i]] = 1 }
  ($1 in ui) && !($2 in ui) && $2 != "delvaro_host" { print "  " $1 " -> " $2 }' "$out/edges.txt" >"$out/door.txt"
if [ -s "$out/door.txt" ]; then
  echo "librarygraph: a library of the user interface links the engine past the host library:" >&2
  cat "$out/door.txt" >&2
  status=1
fi

[ "$status" -eq 0 ] && echo "librarygraph: no cycle; each of ${layers[*]} uses and includes only the libraries below it;" \
                            "the user interface links the engine only through delvaro_host"
exit "$status"
