# Start-up code of the sample program: stack, global pointer, main, then stop.
        .section .text
        .global _start
_start:
        movhi   hi(__sample_stack), r0, sp
        movea   lo(__sample_stack), sp, sp
        movhi   hi(__gp), r0, gp
        movea   lo(__gp), gp, gp
        jarl    _main, lp
        mov     r10, r7
        mov     1, r6
        trap    31
1:      halt
        br      1b
