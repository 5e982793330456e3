# Start-up code of the generated programs: stack, global pointer, .bss
# cleared, main(0, 0); at _exit_point main has returned (the harness breaks
# there), and trap 31 with r6 = 1 ends a run of the reference simulator with
# main's result as the exit status.
        .section .text
        .global _start
        .global _exit_point
_start:
        movhi   hi(0xFEDFFFF0), r0, sp
        movea   lo(0xFEDFFFF0), sp, sp
        movhi   hi(__gp), r0, gp
        movea   lo(__gp), gp, gp
        movhi   hi(__bss_start), r0, r6
        movea   lo(__bss_start), r6, r6
        movhi   hi(_end), r0, r7
        movea   lo(_end), r7, r7
1:      cmp     r7, r6
        bnl     2f
        st.b    r0, 0[r6]
        add     1, r6
        br      1b
2:      mov     0, r6
        mov     0, r7
        jarl    _main, lp
_exit_point:
        mov     r10, r7
        mov     1, r6
        trap    31
3:      halt
        br      3b
