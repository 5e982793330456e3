#!/bin/sh
# Rebuilds the corpus: each program (crt0.S + NAME.c) for -mv850, -mv850e1
# and -mv850e2 at -O0, -O1 and -O2 with the usual classic DWARF 2 options,
# as NAME_CPU_OLEVEL.elf (CPU v850, e1, e2), and a few with plain -gdwarf-2
# (names in .debug_str, newer line tables) as NAME_CPU_OLEVEL_plain.elf and
# with -gdwarf-3 -gstrict-dwarf as NAME_CPU_OLEVEL_dwarf3.elf. The release
# program (crt0.S + release_b.c + release.c: the global counter is read
# before the static one) is built as users build theirs,
# without -ffreestanding (so that optimised builds put main in .text.startup),
# at -O0, -O1, -O2 and -Os.
# The file-scope program (crt0.S + filescope.c + filescope_b.c) is built as
# the release program is, for -mv850 and -mv850e2 at -O0 and -O2.
# The frames program (crt0.S + frames.c + branchy.S) is built at -O0, -O1,
# -O2 and -Os, and also with the compiler's default calling convention
# (RH850: every structure returned in memory, structures passed by value)
# as frames_CPU_OLEVEL_rh.elf.
# The ELF files are committed: CI never runs this script. It needs the V850
# tool chain in /opt/v850/bin (or V850_BIN). -mdisable-callt: the prologue
# routines called through CALLT need a CALLT table and CTBP set-up that this
# start-up code does not have (V850E2 code then uses PREPARE and DISPOSE).
set -eu
cd "$(dirname "$0")"
PATH=${V850_BIN:-/opt/v850/bin}:$PATH
CC=v850-elf-gcc
COMMON="-mgcc-abi -mdisable-callt -ffreestanding -nostdlib -fdebug-prefix-map=$(pwd)=/src"
LDFLAGS="-Wl,-Ttext=0x0 -Wl,-Tdata=0xFEDE0000 -Wl,-e,_start"
CLASSIC="-g -gdwarf-2 -gstrict-dwarf -fno-merge-debug-strings"

for prog in calls values; do
    for cpu in v850 e1 e2; do
        case $cpu in
            v850) march=-mv850 ;;
            e1) march=-mv850e1 ;;
            e2) march=-mv850e2 ;;
        esac
        for level in O0 O1 O2; do
            $CC $march -$level $COMMON $CLASSIC $LDFLAGS \
                -o "${prog}_${cpu}_${level}.elf" crt0.S "$prog.c" -lgcc
        done
    done
    for level in O0 O2; do
        $CC -mv850e2 -$level $COMMON -g -gdwarf-2 $LDFLAGS \
            -o "${prog}_e2_${level}_plain.elf" crt0.S "$prog.c" -lgcc
    done
done
for cpu in v850 e2; do
    for level in O0 O2; do
        $CC $(test $cpu = v850 && echo -mv850 || echo -mv850e2) -$level $COMMON -g -gdwarf-3 -gstrict-dwarf $LDFLAGS \
            -o "calls_${cpu}_${level}_dwarf3.elf" crt0.S calls.c -lgcc
    done
done

RELEASE="-mgcc-abi -mdisable-callt -nostdlib -fdebug-prefix-map=$(pwd)=/src"
for cpu in v850 e1 e2; do
    case $cpu in
        v850) march=-mv850 ;;
        e1) march=-mv850e1 ;;
        e2) march=-mv850e2 ;;
    esac
    for level in O0 O1 O2 Os; do
        $CC $march -$level $RELEASE $CLASSIC $LDFLAGS \
            -o "release_${cpu}_${level}.elf" crt0.S release_b.c release.c -lgcc
        $CC $march -$level $COMMON $CLASSIC $LDFLAGS \
            -o "frames_${cpu}_${level}.elf" crt0.S frames.c branchy.S -lgcc
        $CC $march -$level $(echo "$COMMON" | sed 's/-mgcc-abi //') $CLASSIC $LDFLAGS \
            -o "frames_${cpu}_${level}_rh.elf" crt0.S frames.c branchy.S -lgcc
    done
done
for cpu in v850 e2; do
    for level in O0 O2; do
        $CC -m$(test $cpu = v850 && echo v850 || echo v850e2) -$level $RELEASE $CLASSIC $LDFLAGS \
            -o "filescope_${cpu}_${level}.elf" crt0.S filescope.c filescope_b.c -lgcc
    done
done
for level in O0 O2; do
    $CC -mv850e2 -$level $RELEASE -g -gdwarf-3 -gstrict-dwarf $LDFLAGS \
        -o "release_e2_${level}_dwarf3.elf" crt0.S release_b.c release.c -lgcc
done
$CC -mv850e2 -O2 $RELEASE -g -gdwarf-2 $LDFLAGS -o release_e2_O2_plain.elf crt0.S release_b.c release.c -lgcc
