#!/bin/sh
# Rebuilds the generated corpus from its committed sources: each gen_SEED.c
# for -mv850, -mv850e1 and -mv850e2 at -O0, -O1, -O2 and -Os with classic
# DWARF 2 (gen_SEED_CPU_LEVEL.elf), -mv850e2 at -O0 and -O2 with DWARF 3
# (gen_SEED_e2_LEVEL_dw3.elf), the list of globals a native build of it
# hashes (gen_SEED.native) and, for each build, the reference simulator's
# truth of its calls (gen_SEED_CPU_LEVEL.truth). The sources were made by
#     python3 tools/gentest.py generate tests/proginfo/generated 18 19 20 4700
# (csmith 2.3.0 with the options in that script) and are kept, so that the
# corpus does not change with the generator. The outputs are committed: CI
# never runs this script. It needs
# the V850 tool chain in /opt/v850/bin (or V850_BIN), the generator's
# headers (libcsmith-dev) and a host gcc.
set -eu
cd "$(dirname "$0")"
exec python3 ../../../tools/gentest.py build --dwarf3 .
