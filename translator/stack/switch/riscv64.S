// vantrel_stack_switch(data, entry, top): calls entry(data) with the stack pointer at top (16-byte
// aligned) and returns with it back on the caller's stack.
//
// The caller's frame stays in s0 while entry runs, and the frame description says so, so every
// unwinder steps from the fresh stack straight into the caller's frames.
#include "assemblynotes.inc"

    .text
    .globl  vantrel_stack_switch
    .hidden vantrel_stack_switch
    .type   vantrel_stack_switch, @function
    .p2align 2
vantrel_stack_switch:
    .cfi_startproc
    VANTREL_SWITCH_ENTER
    addi    sp, sp, -16
    .cfi_def_cfa_offset 16
    sd      ra, 8(sp)
    sd      s0, 0(sp)
    .cfi_offset ra, -8
    .cfi_offset s0, -16
    addi    s0, sp, 16
    .cfi_def_cfa s0, 0
    mv      sp, a2
    jalr    a1
    addi    sp, s0, -16
    .cfi_def_cfa sp, 16
    ld      ra, 8(sp)
    ld      s0, 0(sp)
    .cfi_restore ra
    .cfi_restore s0
    addi    sp, sp, 16
    .cfi_def_cfa_offset 0
    ret
    .cfi_endproc
    .size   vantrel_stack_switch, .-vantrel_stack_switch

    VANTREL_SWITCH_NOTES
