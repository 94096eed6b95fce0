/*
 * Connects the expression memo with the output's receipts and names what a failed match was
 * missing. rememberedExpression calls recall before it runs a rule's body and remember after it,
 * so a second attempt at the same start can take the earlier result. kindOf serves expect, which
 * collects the bits for the farthest failure.
 */
#include "parsecontext.h"

namespace vantrel::internal {

template <typename Unit>
typename BasicContext<Unit>::Recalled BasicContext<Unit>::recall(std::ptrdiff_t &cursor)
{
    ExpressionMemo::Slot slot;
    m_memo.find(cursor, slot);
    if (slot.notAnExpression())
        return Recalled::NotAnExpression;
    if (!slot.parsed())
        return Recalled::Nothing;
    ExpressionMemo::Known known = slot.known();
    // Fails where the old text was written over. The cursor has not moved yet, so the caller can
    // run the body from the same start.
    if (!output.reuse(known.text))
        return Recalled::Nothing;
    // reuse has changed the receipt to name the text's new place; the old place may be partly
    // overwritten by the copy itself.
    slot.remember(known);
    cursor = known.end;
    return Recalled::Reused;
}

// Must run right after the body, while its text is still the end of the output: the receipt covers
// everything from there to the current size.
template <typename Unit>
void BasicContext<Unit>::remember(std::ptrdiff_t start, std::ptrdiff_t end, std::ptrdiff_t from)
{
    ExpressionMemo::Slot slot;
    m_memo.find(start, slot);
    if (end < 0)
        slot.rememberNotAnExpression();
    else
        slot.remember({end, output.receiptSince(from)});
}

// Expects a non-empty text. For ")then(", failing at index 0 gives Then; after a matched ")", any
// later failure gives ThenWord. Likewise "==" gives Comparison at index 0 and EqualsSign at index
// 1.
template <typename Unit>
unsigned BasicContext<Unit>::kindOf(std::string_view text, std::ptrdiff_t index)
{
    switch (text[0]) {
    case ')':
        if (text.size() == 1)
            return Expected::CloseParenthesis;
        if (text[1] == 't')
            return index == 0 ? Expected::Then : Expected::ThenWord;
        return index == 0 ? Expected::Else : Expected::ElseWord;
    case ',':
        return Expected::Comma;
    case ']':
        return Expected::CloseBracket;
    case '[':
        return Expected::OpenBracket;
    case ';':
        return Expected::Semicolon;
    case 'i':
        // A name that begins with "i" is read as one, so only a missing "if(" counts.
        return index == 0 ? Expected::If : 0u;
    default: // the comparisons and the assignment's "="
        return text.size() == 1 && text[0] == '=' ? Expected::EqualsSign
               : index == 0                       ? Expected::Comparison
                                                  : Expected::EqualsSign;
    }
}

// Only the members defined here: the inline ones are instantiated where they are used.
template BasicContext<char16_t>::Recalled BasicContext<char16_t>::recall(std::ptrdiff_t &);
template BasicContext<char>::Recalled BasicContext<char>::recall(std::ptrdiff_t &);
template void BasicContext<char16_t>::remember(std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t);
template void BasicContext<char>::remember(std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t);
template unsigned BasicContext<char16_t>::kindOf(std::string_view, std::ptrdiff_t);
template unsigned BasicContext<char>::kindOf(std::string_view, std::ptrdiff_t);

} // namespace vantrel::internal
