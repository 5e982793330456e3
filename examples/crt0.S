# Start-up code of the sample program: stack, global pointer, .bss cleared,
# main, then stop. Clearing .bss makes every run from _start (after RESET or
# a reload) begin with the globals C promises, not the last run's values.
        .section .text
        .global _start
_start:
        movhi   hi(__sample_stack), r0, sp
        movea   lo(__sample_stack), sp, sp
        movhi   hi(__gp), r0, gp
        movea   lo(__gp), gp, gp
        jarl    __start_main, lp        # returns here from main
        mov     r10, r7         # main's result, for a look after the stop
        nop
        nop
        nop
1:      halt                    # the target stays here until a break
        br      1b

# Behind the program's own code, so that its functions keep their places:
# zeroes .bss, then goes on to main, which returns to the caller above.
        .section .text.startup
        .global __start_main
__start_main:
        movhi   hi(__sample_bss), r0, r6
        movea   lo(__sample_bss), r6, r6
        movhi   hi(__sample_bss_end), r0, r7
        movea   lo(__sample_bss_end), r7, r7
2:      cmp     r7, r6
        bnl     3f
        st.b    r0, 0[r6]
        add     1, r6
        br      2b
3:      jr      _main
