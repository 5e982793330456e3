# A function whose prologue starts with a branch, as a hand-written or
# shrink-wrapped one may: reading the prologue stops at the branch, and only
# its call-frame information (written below by hand: this assembler takes
# no .cfi directives for the V850) says where lp and r29 were saved. It
# calls stop(8) and then sq(n): at the return from stop the way out is no
# straight run either.
        .section .text
        .global _branchy
_branchy:
        cmp     0, r6
        bge     1f
        mov     0, r6
1:      add     -8, sp
.Lalloc:
        st.w    lp, 4[sp]
.Llp:
        st.w    r29, 0[sp]
.Lr29:
        mov     r6, r29
        mov     8, r6
        jarl    _stop, lp
        mov     r29, r6
        jarl    _sq, lp
        add     r29, r10
        ld.w    0[sp], r29
        ld.w    4[sp], lp
        add     8, sp
        jmp     [lp]
.Lend:

        .section .debug_frame,"",@progbits
.Lcie:
        .4byte  .Lcie_end - .Lcie_start
.Lcie_start:
        .4byte  0xffffffff              # CIE
        .byte   1                       # version
        .asciz  ""                      # augmentation
        .uleb128 1                      # code alignment
        .sleb128 -4                     # data alignment
        .byte   31                      # return address: lp
        .byte   0x0c, 3, 0              # def_cfa sp, 0
        .balign 4, 0
.Lcie_end:
        .4byte  .Lfde_end - .Lfde_start
.Lfde_start:
        .4byte  .Lcie
        .4byte  _branchy
        .4byte  .Lend - _branchy
        .byte   0x04                    # advance_loc4 to the allocation's end
        .4byte  .Lalloc - _branchy
        .byte   0x0e, 8                 # def_cfa_offset 8
        .byte   0x04
        .4byte  .Llp - .Lalloc
        .byte   0x9f, 1                 # lp at cfa-4
        .byte   0x04
        .4byte  .Lr29 - .Llp
        .byte   0x9d, 2                 # r29 at cfa-8
        .balign 4, 0
.Lfde_end:
