#!/usr/bin/env bash
# The check that the windowed program's user interface (its Qt side and the
# UI-logic library's views below it) reads the engine's records
# only through the named reads (hostlib/enginereads.h) and writes them only
# through the named writes (hostlib/enginewrites.h).
#
#   tools/enginereads.sh [BUILD_DIR]
#
# A record is a data symbol (nm type B, D, R, V or u) that a library below the
# Qt side defines: the engine, the I/O database, the host library or the
# resources. No object of delvaro_uilogic, delvaro_qtbase, delvaro_windows or
# delvaro_shell may reference one, except the protocol blocks the core and its host exchange
# (GuiInputEvent, GuiRequest, CoreErrorCode) and the hooks the host installs
# (HostHooks, IoViewHooks). Calling an engine procedure is fine: a named read
# is one, not inline, so that it leaves a symbol here.
#
# Exit status 0 when no object references a record beyond those; 1 with the
# offenders, one line per object file: `library: source: record ...`.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "enginereads: no CMake build in $build" >&2; exit 2; }

lower=(delvaro_resources delvaro_engine delvaro_iodef delvaro_host)
qtside=(delvaro_uilogic delvaro_qtbase delvaro_windows delvaro_shell)
allowed=(GuiInputEvent GuiRequest CoreErrorCode HostHooks IoViewHooks)


out="$build/enginereads"
rm -rf "$out"
mkdir -p "$out"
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

if [ -s "$out/offenders.txt" ]; then
  echo "enginereads: the user interface reads $(awk '{ print $3 }' "$out/offenders.txt" | sort -u | wc -l)" \
       "engine record(s) directly; read them through hostlib/enginereads.h, write them through hostlib/enginewrites.h:" >&2
  awk '{ k = $1 ": " $2; s[k] = s[k] " " $3 } END { for (k in s) print "  " k ":" s[k] }' "$out/offenders.txt" | sort >&2
  exit 1
fi
echo "enginereads: ${qtside[*]} reference no engine record but ${allowed[*]}"
