#!/usr/bin/env bash
# The check that the windowed program's user interface (its Qt side and the
# UI-logic library's views below it) reaches the engine only through the host
# library, as a front end reaches a debugger only through its public
# interface:
#
#   tools/enginereads.sh [BUILD_DIR]
#
# 1. Records. A record is a data symbol (nm type B, D, R, V or u) that a
#    library below the Qt side defines: the base, the engine, the I/O
#    database, the host library or the resources. No object of delvaro_uilogic, delvaro_qtbase,
#    delvaro_windows or delvaro_shell may reference one, except the protocol
#    blocks the core and its host exchange (GuiInputEvent, GuiRequest,
#    CoreErrorCode) and the hooks the host installs (HostHooks).
#    The records are read through the named reads (hostlib/enginereads.h) and
#    written through the named writes (hostlib/enginewrites.h).
# 2. Procedures. No object of the Qt side may call a procedure (nm type T)
#    that the base, the engine, the I/O database or the resources define: it
#    calls the host library's operations, which call the engine.
# 3. Includes. No source or header of uilogic/, qtbase/, windows/ or shell/
#    may include a header of the engine's folders (the folders whose sources
#    the libraries below the host library compile), but the shared headers
#    that tools/enginedoor.txt names: protocol types and named constants,
#    which both sides must spell alike, and the texts (the string table and
#    the code page conversion), which both sides must show alike; the
#    procedures a shared line names after its header any file may call.
#    tools/enginedoor.txt holds nothing but these `shared` lines: there is
#    no allowance for a file that does not go through the door.
#
# Exit status 0 when no object or file does more than that; 1 with the
# offenders, one line per file: `library: source: record ...`,
# `source: calls ...` or `source: includes ...`.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "enginereads: no CMake build in $build" >&2; exit 2; }

lower=(delvaro_resources delvaro_base delvaro_engine delvaro_iodef delvaro_host)
# The libraries behind the door: all below the host library.
engine=(delvaro_resources delvaro_base delvaro_engine delvaro_iodef)
door=tools/enginedoor.txt
qtside=(delvaro_uilogic delvaro_qtbase delvaro_windows delvaro_shell)
allowed=(GuiInputEvent GuiRequest CoreErrorCode HostHooks)


out="$build/enginereads"
rm -rf "$out"
mkdir -p "$out"
# The door file names shared headers only; any other line is refused, not passed over.
if awk '!/^[[:space:]]*(#|$)/ && $1 != "shared" { printf "  %s:%d: %s\n", FILENAME, FNR, $0; bad = 1 }
        END { exit !bad }' "$door" >"$out/door-lines.txt"; then
  echo "enginereads: $door may hold only comments and \`shared HEADER [PROC..]\` lines:" >&2
  cat "$out/door-lines.txt" >&2
  exit 2
fi
archive() { find "$build" -name "lib$1.a" -print -quit; }

# The records: data the lower libraries define, less what the Qt side defines
# itself (a weak copy of an inline variable) and the compiler's own objects
# (vtables, type information, guard variables, the standard library's).
for lib in "${lower[@]}" "${qtside[@]}"; do
  a=$(archive "$lib")
  [ -n "$a" ] || { echo "enginereads: lib$lib.a is not built" >&2; exit 2; }
done
for lib in "${lower[@]}"; do
  nm -g --defined-only "$(archive "$lib")" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[BDRVu]$/ { print $3 }'
done | grep -Ev '^(_ZT|_ZGV|_ZNSt|_ZSt|DW\.ref\.)' | sort -u >"$out/lower-data.txt"
for lib in "${qtside[@]}"; do
  nm -g --defined-only "$(archive "$lib")" 2>/dev/null | awk 'NF == 3 { print $3 }'
done | sort -u >"$out/qtside-defined.txt"
comm -23 "$out/lower-data.txt" "$out/qtside-defined.txt" >"$out/records.txt"
printf '%s\n' "${allowed[@]}" | sort -u >"$out/allowed.txt"

# Every reference of a Qt-side object to a record: `library source record`.
# An object is named by its source file (`mainframe.cpp.o`); the source is
# found in the folder its library compiles.
for lib in "${qtside[@]}"; do
  folder=${lib#delvaro_}
  nm -A -u "$(archive "$lib")" 2>/dev/null \
    | awk -v lib="$lib" -v folder="$folder" '$(NF - 1) == "U" {
        n = split($1, p, ":"); obj = p[n - 1]; sub(/\.o$/, "", obj)
        print lib, folder "/" obj, $NF }'
done | sort -k3,3 | join -1 3 -2 1 -o 1.1,1.2,1.3 - "$out/records.txt" \
  | join -v 1 -1 3 -2 1 -o 1.1,1.2,1.3 - "$out/allowed.txt" | sort -u >"$out/offenders.txt"

status=0
if [ -s "$out/offenders.txt" ]; then
  echo "enginereads: the user interface reads $(awk '{ print $3 }' "$out/offenders.txt" | sort -u | wc -l)" \
       "engine record(s) directly; read them through hostlib/enginereads.h, write them through hostlib/enginewrites.h:" >&2
  awk '{ k = $1 ": " $2; s[k] = s[k] " " $3 } END { for (k in s) print "  " k ":" s[k] }' "$out/offenders.txt" | sort >&2
  status=1
fi

# Step 2: the calls. The engine's procedures (mangled), each with its plain
# name (the demangled name up to its argument list).
for lib in "${engine[@]}"; do
  nm -g --defined-only "$(archive "$lib")" 2>/dev/null | awk 'NF == 3 && $2 == "T" { print $3 }'
done | sort -u >"$out/procedures.txt"
for lib in "${qtside[@]}"; do
  folder=${lib#delvaro_}
  nm -A -u "$(archive "$lib")" 2>/dev/null \
    | awk -v folder="$folder" '$(NF - 1) == "U" {
        n = split($1, p, ":"); obj = p[n - 1]; sub(/\.o$/, "", obj)
        print folder "/" obj, $NF }'
done | sort -k2,2 | join -1 2 -2 1 -o 1.1,1.2 - "$out/procedures.txt" | sort -u >"$out/calls-mangled.txt"
paste -d ' ' <(awk '{ print $1 }' "$out/calls-mangled.txt") \
             <(awk '{ print $2 }' "$out/calls-mangled.txt" | c++filt | sed 's/(.*//; s/\[abi:[^]]*\]//g') \
  | sort -u >"$out/calls.txt"
# The procedures of a shared header (the words after its name) any file may call.
awk '$1 == "shared" { for (i = 3; i <= NF; i++) print $i }' "$door" | sort -u >"$out/shared-procedures.txt"
awk 'NR == FNR { shared[$1] = 1; next } !($2 in shared)' "$out/shared-procedures.txt" "$out/calls.txt" \
  >"$out/calls-through-engine.txt"
mv "$out/calls-through-engine.txt" "$out/calls.txt"
# What a file does past the door (`file what` lines, in FOUND), named file by
# file with VERB; the status becomes 1 when there is any.
past_the_door() {  # FOUND VERB WHAT HINT
  [ -s "$1" ] || return 0
  echo "enginereads: the user interface $2 $(awk '{ print $2 }' "$1" | sort -u | wc -l)" \
       "$3 directly; $4 instead:" >&2
  awk -v verb="$2" '{ s[$1] = s[$1] " " $2 } END { for (k in s) print "  " k ": " verb s[k] }' "$1" | sort >&2
  status=1
}
past_the_door "$out/calls.txt" calls "engine procedure(s)" "call the host library's operations (hostlib/)"

# Step 3: the includes. The engine's folders are those whose sources the
# libraries behind the door compile.
engine_pattern=$(IFS='|'; echo "${engine[*]}")
grep -oE '"command": "[^"]*CMakeFiles/('"$engine_pattern"')\.dir/[^"]*' "$build/compile_commands.json" \
  | grep -oE ' -c [^ ]+' | awk -v root="$PWD/" '{ f = $2; if (index(f, root) == 1) f = substr(f, length(root) + 1)
                                                   sub(/\/[^\/]*$/, "", f); print f }' | sort -u >"$out/engine-folders.txt"
awk '$1 == "shared" { print $2 }' "$door" | sort -u >"$out/shared.txt"
for folder in "${qtside[@]}"; do
  folder=${folder#delvaro_}
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    { grep -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" || true; } \
      | sed 's/.*"\(.*\)"/\1/' | while read -r included; do echo "$file $included"; done
  done
done | awk 'FILENAME == ARGV[1] { engine[$1] = 1; next }
            FILENAME == ARGV[2] { shared[$1] = 1; next }
            { dir = $2; sub(/\/[^\/]*$/, "", dir); if ((dir in engine) && !($2 in shared)) print }' \
      "$out/engine-folders.txt" "$out/shared.txt" - | sort -u >"$out/includes.txt"
past_the_door "$out/includes.txt" includes "engine header(s)" "include the host library's headers (hostlib/)"

[ "$status" -eq 0 ] && echo "enginereads: ${qtside[*]} reference no engine record but ${allowed[*]}," \
                            "and call and include the engine only through hostlib/ (and the shared headers of $door)"
exit "$status"
