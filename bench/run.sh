#!/usr/bin/env bash
# Builds the benchmark programs with the V850 tool chain and runs every
# figure against its reference (bench/run_bench.py). Not part of the tests.
#
# Usage: bench/run.sh [--sim-program ELF] [--list-program ELF]
#                     [--memory-region ADDR,SIZE ...] [--pairs N]
# Without programs it builds its own into build/bench-programs/: the
# CRC/sieve/sort mix (about 100 million instructions, -mv850e2 -O2) and a
# large generated program (bench/genprog.py: 640 modules, -O0 with 10.5 MB of
# DWARF 2), neither of them committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export PATH=/opt/v850/bin:$PATH
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target hvxsim_bench delvaro-cli escape_bench windows_bench >/dev/null

out="$root/build/bench-programs"
mkdir -p "$out"
fixtures="$root/tests/platform/fixtures"
flags="-ffreestanding -nostdlib -Wl,-Ttext=0x0 -Wl,-e,_start"
if [ ! -f "$out/crcmix.elf" ]; then
    v850-elf-gcc -mv850e2 -O2 -DROUNDS=250 $flags -o "$out/crcmix.elf" \
        "$fixtures/crt0.S" "$fixtures/bench_prog.c" -lgcc
fi
# 640 modules: about 6 MB of code and 10.5 MB of DWARF.
modules=640
large="$out/large-$modules.elf"
if [ ! -f "$large" ]; then
    src="$out/large-$modules"
    rm -rf "$src"
    python3 "$root/bench/genprog.py" "$src" "$modules" 24
    (cd "$src" && ls ./*.c | xargs -P "$(nproc)" -I{} sh -c \
        'v850-elf-gcc -mv850e2 -O0 -g -gdwarf-2 -gstrict-dwarf -fno-merge-debug-strings -ffreestanding -c -o "${1%.c}.o" "$1"' _ {})
    v850-elf-gcc -mv850e2 $flags -o "$large" "$fixtures/crt0.S" "$src"/*.o -lgcc
fi

exec python3 "$root/bench/run_bench.py" --build "$root/build" \
    --sim-program "$out/crcmix.elf" --list-program "$large" "$@"
