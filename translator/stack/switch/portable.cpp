// The switch for architectures without one of their own. Each segment's context is started once
// with makecontext and swapcontext, which is where the signal mask is read and set (to what it
// already is); from then on the caller and the segment take turns with _setjmp and _longjmp,
// which leave the signal mask alone. Nothing restores a mask behind the caller's back.
//
// The jumps go between stacks on purpose, which the fortified longjmp would take for a jump into
// a dead frame.
#undef _FORTIFY_SOURCE

#include "stacksegment.h"

#include <new>

#include <setjmp.h>
#include <ucontext.h>

namespace vantrel::internal::stacksegment {

namespace {

// Kept at the top of the segment it serves, above the stack.
struct Context
{
    jmp_buf caller;
    jmp_buf fresh;
    ucontext_t callerContext; // written once, when the segment starts, and never resumed
    ucontext_t freshContext;
    void (*entry)(void *) = nullptr;
    void *data = nullptr;
    bool started = false;
};

// The context a segment starts with: makecontext passes only int arguments.
thread_local Context *starting = nullptr;

void serve()
{
    Context *const context = starting;
    for (;;) {
        context->entry(context->data);
        if (_setjmp(context->fresh) == 0)
            _longjmp(context->caller, 1);
    }
}

Context *contextOf(Segment &segment)
{
    if (!segment.platform) {
        const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(segment.base) + segment.size;
        const std::uintptr_t at = (top - sizeof(Context)) & ~std::uintptr_t(63);
        segment.platform = new (reinterpret_cast<void *>(at)) Context;
    }
    return static_cast<Context *>(segment.platform);
}

} // namespace

const bool unwindsAcross = false;

bool call(Segment &segment, void (*entry)(void *), void *data)
{
    // Volatile: it lives across _setjmp.
    Context *volatile const context = contextOf(segment);
    context->entry = entry;
    context->data = data;
    if (_setjmp(context->caller) != 0)
        return true; // the work is done
    if (context->started)
        _longjmp(context->fresh, 1);
    if (getcontext(&context->freshContext) != 0)
        return false;
    context->freshContext.uc_stack.ss_sp = segment.base;
    context->freshContext.uc_stack.ss_size =
        std::size_t(reinterpret_cast<char *>(context) - static_cast<char *>(segment.base));
    context->freshContext.uc_link = nullptr;
    makecontext(&context->freshContext, serve, 0);
    context->started = true;
    starting = context;
    swapcontext(&context->callerContext, &context->freshContext);
    return false; // not reached: the segment comes back by _longjmp
}

} // namespace vantrel::internal::stacksegment
