// vantrel_stack_switch(data, entry, top): calls entry(data) with the stack pointer at top (16-byte
// aligned) and returns with it back on the caller's stack.
//
// The caller's frame pointer stays in rbp while entry runs, and the frame description says so,
// so every unwinder (exceptions, backtrace(), gdb, perf, valgrind) steps from the fresh stack
// straight into the caller's frames.
#if defined(__CET__)
#define VANTREL_ENDBR endbr64
#else
#define VANTREL_ENDBR
#endif

    .text
    .globl  vantrel_stack_switch
    .hidden vantrel_stack_switch
    .type   vantrel_stack_switch, @function
    .p2align 4
vantrel_stack_switch:
    .cfi_startproc
    VANTREL_ENDBR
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

    .section .note.GNU-stack, "", @progbits

#if defined(__CET__)
    // Indirect branch tracking and shadow stacks hold here: entry is called and returns.
    .section .note.gnu.property, "a"
    .p2align 3
    .long   4
    .long   16
    .long   5
    .asciz  "GNU"
    .long   0xc0000002
    .long   4
    .long   3
    .p2align 3
#endif
