#pragma once

// What the core asks of the compiler, and what it learns from it, in one place: inlining it
// insists on or forbids, and whether AddressSanitizer instruments the build. The export macros
// stay in the installed headers (VANTREL_C_API in vantrel.h, VANTREL_API in translation.h), which
// must stand alone where they are installed.

// Inlined where the rules call it, so that the levels of an operator chain stay one frame and
// their small steps cost no calls; and kept out of line, so that a rarely taken path does not
// enlarge the frame of the recursion that calls it.
#if defined(__GNUC__) || defined(__clang__)
#define VANTREL_ALWAYS_INLINE inline __attribute__((always_inline))
#define VANTREL_INLINE_BODY __attribute__((always_inline))
#define VANTREL_NOINLINE __attribute__((noinline))
#else
#define VANTREL_ALWAYS_INLINE inline
#define VANTREL_INLINE_BODY
#define VANTREL_NOINLINE
#endif

// AddressSanitizer: GCC says so with __SANITIZE_ADDRESS__, Clang with __has_feature. Its frames
// are several times larger, and fresh stacks must be announced to it.
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ADDRESS_SANITIZER 1
#endif
#endif

// Whether the C interface translates plain ASCII as bytes, through a second instance of the
// rules. WebAssembly's module keeps the one instance that reads UTF-16: there reading bytes gains
// nothing measurable, and the second instance would make the module a fifth larger.
#if defined(__EMSCRIPTEN__)
#define VANTREL_READS_BYTES 0
#else
#define VANTREL_READS_BYTES 1
#endif
