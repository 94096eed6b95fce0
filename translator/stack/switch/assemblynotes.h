// What each switch's object file says of itself, and the instructions that go with it: the
// switches include this first, start with VANTREL_SWITCH_ENTER, return after VANTREL_SWITCH_LEAVE
// and end with VANTREL_SWITCH_NOTES. Without these notes the linker takes the whole library for
// code that needs an executable stack, or that keeps no control-flow protection, and turns the
// protection off for all of it.
//
// - every switch: .note.GNU-stack, a stack that is not executable;
// - x86-64 with -fcf-protection (__CET__): endbr64 where the switch is entered, and the GNU
//   property of the protections it keeps (indirect branch tracking, shadow stacks: entry is
//   called and returns);
// - aarch64 with -mbranch-protection (__ARM_FEATURE_BTI_DEFAULT, __ARM_FEATURE_PAC_DEFAULT):
//   paciasp (or pacibsp), which is also a landing pad for branch target identification, or
//   bti c where return addresses are not signed, and the GNU property
//   GNU_PROPERTY_AARCH64_FEATURE_1_AND with BTI and PAC.

#if defined(__x86_64__) && defined(__CET__)
#define VANTREL_SWITCH_ENTER endbr64
#define VANTREL_GNU_PROPERTY_TYPE 0xc0000002 /* GNU_PROPERTY_X86_FEATURE_1_AND */
#define VANTREL_GNU_PROPERTY_VALUE __CET__   /* 1: IBT, 2: SHSTK */
#elif defined(__aarch64__)
#if defined(__ARM_FEATURE_PAC_DEFAULT) && (__ARM_FEATURE_PAC_DEFAULT & 2)
#define VANTREL_SWITCH_ENTER pacibsp; .cfi_negate_ra_state
#define VANTREL_SWITCH_LEAVE autibsp; .cfi_negate_ra_state
#define VANTREL_AARCH64_PAC 2
#elif defined(__ARM_FEATURE_PAC_DEFAULT)
#define VANTREL_SWITCH_ENTER paciasp; .cfi_negate_ra_state
#define VANTREL_SWITCH_LEAVE autiasp; .cfi_negate_ra_state
#define VANTREL_AARCH64_PAC 2
#elif defined(__ARM_FEATURE_BTI_DEFAULT)
#define VANTREL_SWITCH_ENTER bti c
#endif
#if defined(__ARM_FEATURE_BTI_DEFAULT) || defined(VANTREL_AARCH64_PAC)
#define VANTREL_GNU_PROPERTY_TYPE 0xc0000000 /* GNU_PROPERTY_AARCH64_FEATURE_1_AND */
#if defined(__ARM_FEATURE_BTI_DEFAULT) && defined(VANTREL_AARCH64_PAC)
#define VANTREL_GNU_PROPERTY_VALUE 3 /* BTI and PAC */
#elif defined(__ARM_FEATURE_BTI_DEFAULT)
#define VANTREL_GNU_PROPERTY_VALUE 1 /* BTI */
#else
#define VANTREL_GNU_PROPERTY_VALUE 2 /* PAC */
#endif
#endif
#endif

#ifndef VANTREL_SWITCH_ENTER
#define VANTREL_SWITCH_ENTER
#endif
#ifndef VANTREL_SWITCH_LEAVE
#define VANTREL_SWITCH_LEAVE
#endif

#if defined(VANTREL_GNU_PROPERTY_TYPE)
// One NT_GNU_PROPERTY_TYPE_0 note in the "GNU" namespace holding one 4-byte property, padded
// to 8 bytes on these 64-bit processors.
#define VANTREL_SWITCH_NOTES                                                                       \
    .section .note.GNU-stack, "", %progbits;                                                      \
    .section .note.gnu.property, "a";                                                              \
    .p2align 3;                                                                                    \
    .long 4;                                                                                       \
    .long 16;                                                                                      \
    .long 5;                                                                                       \
    .asciz "GNU";                                                                                  \
    .long VANTREL_GNU_PROPERTY_TYPE;                                                               \
    .long 4;                                                                                       \
    .long VANTREL_GNU_PROPERTY_VALUE;                                                              \
    .p2align 3
#else
#define VANTREL_SWITCH_NOTES .section .note.GNU-stack, "", %progbits
#endif
