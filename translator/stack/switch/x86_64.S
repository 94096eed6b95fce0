// vantrel_stack_switch(data, entry, top): calls entry(data) with the stack pointer at top (16-byte
// aligned) and returns with it back on the caller's stack.
//
// The caller's frame pointer stays in rbp while entry runs, and the frame description says so,
// so every unwinder (exceptions, backtrace(), gdb, perf, valgrind) steps from the fresh stack
// straight into the caller's frames.
#include "assemblynotes.inc"

    .text
    .globl  vantrel_stack_switch
    .hidden vantrel_stack_switch
    .type   vantrel_stack_switch, @function
    .p2align 4
vantrel_stack_switch:
    .cfi_startproc
    VANTREL_SWITCH_ENTER
    pushq   %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq    %rsp, %rbp
    .cfi_def_cfa_register %rbp
    movq    %rdx, %rsp
    callq   *%rsi
    movq    %rbp, %rsp
    popq    %rbp
    .cfi_def_cfa %rsp, 8
    retq
    .cfi_endproc
    .size   vantrel_stack_switch, .-vantrel_stack_switch

    VANTREL_SWITCH_NOTES
