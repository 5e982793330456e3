# Start-up code of the sample program: stack, global pointer, main, then stop.
        .section .text
        .global _start
_start:
        movhi   hi(__sample_stack), r0, sp
        movea   lo(__sample_stack), sp, sp
        movhi   hi(__gp), r0, gp
        movea   lo(__gp), gp, gp
        jarl    _main, lp
        mov     r10, r7         # main's result, for a look after the stop
        nop
        nop
        nop
1:      halt                    # the target stays here until a break
        br      1b
