# Start-up code of the corpus programs: stack, main, then stop with main's
# result as the exit status.
        .section .text
        .global _start
_start:
        movhi   hi(0xFEDFFFF0), r0, sp
        movea   lo(0xFEDFFFF0), sp, sp
        jarl    _main, lp
        mov     r10, r7
        mov     1, r6
        trap    31
1:      halt
        br      1b
