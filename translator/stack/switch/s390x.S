// vantrel_stack_switch(data, entry, top): calls entry(data) with the stack pointer 160 bytes
// below top, which leaves entry the register save area its caller owes it, and returns with it
// back on the caller's stack.
//
// The caller's stack pointer stays in r11 while entry runs, and the frame description says so,
// so every unwinder steps from the fresh stack straight into the caller's frames.
#include "assemblynotes.inc"

    .text
    .globl  vantrel_stack_switch
    .hidden vantrel_stack_switch
    .type   vantrel_stack_switch, @function
    .p2align 3
vantrel_stack_switch:
    .cfi_startproc
    VANTREL_SWITCH_ENTER
    stmg    %r11, %r15, 88(%r15)
    .cfi_offset %r11, -72
    .cfi_offset %r12, -64
    .cfi_offset %r13, -56
    .cfi_offset %r14, -48
    .cfi_offset %r15, -40
    lgr     %r11, %r15
    .cfi_def_cfa_register %r11
    lgr     %r1, %r3
    aghi    %r4, -160
    lgr     %r15, %r4
    basr    %r14, %r1
    lmg     %r11, %r15, 88(%r11)
    .cfi_def_cfa %r15, 160
    .cfi_restore %r11
    .cfi_restore %r12
    .cfi_restore %r13
    .cfi_restore %r14
    .cfi_restore %r15
    br      %r14
    .cfi_endproc
    .size   vantrel_stack_switch, .-vantrel_stack_switch

    VANTREL_SWITCH_NOTES
