#!/usr/bin/env bash
# Rebuilds the sample program with the V850 cross tool chain (v850-elf-gcc on
# PATH). The compiled file is committed; nothing else rebuilds it.
set -euo pipefail
cd "$(dirname "$0")"
v850-elf-gcc -mv850e2 -mgcc-abi -O0 -g -gdwarf-2 -gstrict-dwarf -fno-merge-debug-strings \
    -ffreestanding -nostdlib -Wl,-Ttext=0x0 -Wl,-Tdata=0xFEDE0000 -Wl,-Tbss=0xFEDE0100 -Wl,-e,_start \
    -Wl,--defsym,__sample_stack=0xFEDFFFF0 -Wl,--defsym,__sample_bss=ADDR\(.bss\) \
    -Wl,--defsym,__sample_bss_end=ADDR\(.bss\)+SIZEOF\(.bss\) \
    -o SAMPLE.ELF crt0.S sample.c -lgcc

