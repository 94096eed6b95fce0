/*
 * Links the memo to the output: recall writes a known expression's text again, and remember stores
 * its end and receipt, or that there was no expression.
 */
#include "parsecontext.h"

namespace vantrel::internal {

Context::Recalled Context::recall(std::ptrdiff_t &cursor)
{
    ExpressionMemo::Slot slot;
    m_memo.find(cursor, slot);
    if (slot.notAnExpression())
        return Recalled::NotAnExpression;
    if (!slot.parsed())
        return Recalled::Nothing;
    ExpressionMemo::Known known = slot.known();
    if (!output.reuse(known.text))
        return Recalled::Nothing;
    // reuse has pointed the receipt at the new copy, which later recalls must check.
    slot.remember(known);
    cursor = known.end;
    return Recalled::Reused;
}

void Context::remember(std::ptrdiff_t start, std::ptrdiff_t end, std::ptrdiff_t from)
{
    ExpressionMemo::Slot slot;
    m_memo.find(start, slot);
    if (end < 0)
        slot.rememberNotAnExpression();
    else
        slot.remember({end, output.receiptSince(from)});
}

} // namespace vantrel::internal
