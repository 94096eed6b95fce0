// vantrel_stack_switch(data, entry, top): calls entry(data) with the stack pointer at top (16-byte
// aligned) and returns with it back on the caller's stack.
//
// The caller's frame pointer stays in ebp while entry runs, and the frame description says so,
// so every unwinder steps from the fresh stack straight into the caller's frames.
#include "assemblynotes.inc"

    .text
    .globl  vantrel_stack_switch
    .hidden vantrel_stack_switch
    .type   vantrel_stack_switch, @function
    .p2align 4
vantrel_stack_switch:
    .cfi_startproc
    VANTREL_SWITCH_ENTER
    pushl   %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl    %esp, %ebp
    .cfi_def_cfa_register %ebp
    movl    8(%ebp), %eax
    movl    12(%ebp), %ecx
    movl    16(%ebp), %edx
    // entry's argument, with the stack aligned to 16 bytes at the call.
    leal    -16(%edx), %esp
    movl    %eax, (%esp)
    calll   *%ecx
    movl    %ebp, %esp
    popl    %ebp
    .cfi_def_cfa %esp, 4
    .cfi_restore %ebp
    retl
    .cfi_endproc
    .size   vantrel_stack_switch, .-vantrel_stack_switch

    VANTREL_SWITCH_NOTES
