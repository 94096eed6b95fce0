// vantrel_stack_switch(data, entry, top): calls entry(data) with the stack pointer at top (16-byte
// aligned) and returns with it back on the caller's stack.
//
// The caller's frame stays in x29 while entry runs, and the frame description says so, so every
// unwinder steps from the fresh stack straight into the caller's frames.
#include "assemblynotes.inc"

    .text
    .globl  vantrel_stack_switch
    .hidden vantrel_stack_switch
    .type   vantrel_stack_switch, %function
    .p2align 2
vantrel_stack_switch:
    .cfi_startproc
    VANTREL_SWITCH_ENTER
    stp     x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    .cfi_offset x29, -16
    .cfi_offset x30, -8
    mov     x29, sp
    .cfi_def_cfa_register x29
    mov     sp, x2
    blr     x1
    mov     sp, x29
    .cfi_def_cfa_register sp
    ldp     x29, x30, [sp], #16
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    VANTREL_SWITCH_LEAVE
    ret
    .cfi_endproc
    .size   vantrel_stack_switch, .-vantrel_stack_switch

    VANTREL_SWITCH_NOTES
