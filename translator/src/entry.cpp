// The entries: each normalises the raw input, runs the grammar over it, and for a refused input
// says why and where it stops, in the raw text's lines and columns.

#include "translation_testing.h"
#include <vantrel/translation.h>

#include "cancellation.h"
#include "grammar.h"
#include "parsecontext.h"
#include "reasons.h"
#include "sourcetext.h"

#include <algorithm>
#include <new>

namespace vantrel::internal {

namespace {

// The raw input as places are found in it: a view of it, or a buffer that holds the normalised
// text meanwhile, into which restore writes the raw text again when a refused input needs it.
struct RawText
{
    std::u16string_view text;
    char16_t *buffer = nullptr;
    void (*restore)(char16_t *buffer, void *context) = nullptr;
    void *context = nullptr;
};

// Puts the reason a refused input stops into the verdict, and returns the place in the normalised
// text that the reason's note relates to, or -1. Out of line, so that the frame in which the rules
// start stays as small as it was.
VANTREL_NOINLINE std::ptrdiff_t explainStop(const char16_t *text, const Context &ctx,
                                            std::ptrdiff_t stop, StoredVerdict &result)
{
    Explanation explanation;
    explanation.text = std::u16string_view(text, std::size_t(ctx.inputLength));
    explanation.stop = stop;
    explanation.expected = ctx.expectedAt == stop ? ctx.expectedSet : 0u;
    explanation.argumentsOf = argumentsOf;
    explanation.gaveUp = result.outOfMemory       ? Explanation::GaveUp::OutOfMemory
                         : result.nestedTooDeeply ? Explanation::GaveUp::NestedTooDeeply
                                                  : Explanation::GaveUp::No;
    return explain(explanation, result.reason, sizeof result.reason, result.related,
                   sizeof result.related);
}

void translate(RawText raw, PostfixStorage &storage, bool memoise, bool wantStop,
               StoredVerdict &result)
{
    NormalisedText normalised;
    const char16_t *text;
    if (raw.buffer) {
        text = raw.buffer;
        normalised.length = normaliseInPlace(raw.buffer, raw.text.size());
    } else {
        normalised = normalise(raw.text);
        text = normalised.text.get();
    }
    Context ctx(text, normalised.length, storage, memoise);
    std::ptrdiff_t cursor = 0;
    bool outOfMemory = false;
    try {
        parseStatements(ctx, cursor);
        if (ctx.gaveUp == Context::GaveUp::No && cursor == ctx.inputLength) {
            result.postfixLength = std::size_t(ctx.output.finish());
            result.accepted = true;
            return;
        }
        ctx.expectedThere(cursor, Expected::End);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    }
    result.nestedTooDeeply = ctx.gaveUp == Context::GaveUp::NestedTooDeeply;
    result.outOfMemory = outOfMemory || ctx.gaveUp == Context::GaveUp::OutOfMemory;
    if (!wantStop)
        return;
    // The input must end where the sequence stops, so that place was compared too.
    const std::ptrdiff_t stop =
        ctx.gaveUp != Context::GaveUp::No ? ctx.gaveUpAt : std::max(ctx.farthest, cursor);
    // The reason reads the normalised text, which a buffer holds only until it is restored.
    const std::ptrdiff_t related = explainStop(text, ctx, stop, result);
    if (raw.buffer)
        raw.restore(raw.buffer, raw.context);
    const std::u16string_view infix = raw.text;
    TextPlace place;
    if (stop >= ctx.inputLength && !result.outOfMemory && !result.nestedTooDeeply) {
        result.stopsAtEnd = true;
        place = locate(infix, endOfContent(infix));
    } else {
        place = locate(infix, rawPosition(infix, stop));
    }
    result.stopLine = place.line;
    result.stopColumn = place.column;

    if (related >= 0) {
        const TextPlace relatedPlace = locate(infix, rawPosition(infix, related));
        result.relatedLine = relatedPlace.line;
        result.relatedColumn = relatedPlace.column;
    }
}

} // namespace

StoredVerdict translateStored(RawText raw, PostfixStorage &storage, bool memoise,
                              bool wantStop) noexcept
{
    // A cancellation point in the storage's resize would unwind through this function, which
    // throws nothing, and end the process: the cancellation waits until the translation returns.
    const CancellationHeld cancellationHeld;
    StoredVerdict result;
    try {
        if (raw.text.size() > longestInput)
            throw std::bad_alloc();
        translate(raw, storage, memoise, wantStop, result);
    } catch (const std::bad_alloc &) {
        // Memory ran out before the rules began (the normalised copy, the memo or the output), or
        // the input is longer than any memory.
        result = StoredVerdict();
        result.outOfMemory = true;
        result.stopLine = 1;
        result.stopColumn = 1;
        if (wantStop)
            explainOutOfMemory(result.reason, sizeof result.reason);
    }
    return result;
}

namespace {

// The postfix text in a standard string.
class StringStorage final : public PostfixStorage
{
public:
    char16_t *resize(std::size_t size) override
    {
        text.resize(size);
        return text.data();
    }
    std::u16string text;
};

} // namespace

Translation translateToString(std::u16string_view infix, bool memoise) noexcept
{
    Translation result;
    StringStorage storage;
    static_cast<Verdict &>(result) = translateStored({infix}, storage, memoise, true);
    if (result.accepted)
        result.postfix = std::move(storage.text);
    return result;
}

} // namespace vantrel::internal

vantrel::StoredVerdict
vantrel::internal::translateInBuffer(char16_t *buffer, std::size_t length, PostfixStorage &storage,
                                     void (*restore)(char16_t *buffer, void *context),
                                     void *context) noexcept
{
    return translateStored({std::u16string_view(buffer, length), buffer, restore, context}, storage,
                           true, true);
}

vantrel::Translation vantrel::translate(std::u16string_view infix) noexcept
{
    return internal::translateToString(infix, true);
}

vantrel::StoredVerdict vantrel::translate(std::u16string_view infix, PostfixStorage &storage,
                                          Place place) noexcept
{
    return internal::translateStored({infix}, storage, true, place == Place::Wanted);
}

vantrel::StoredVerdict vantrel::testing::translate(std::u16string_view infix,
                                                   PostfixStorage &storage,
                                                   Memoisation memoisation) noexcept
{
    return internal::translateStored({infix}, storage, memoisation == Memoisation::On, true);
}

vantrel::Translation vantrel::testing::translate(std::u16string_view infix,
                                                 Memoisation memoisation) noexcept
{
    return internal::translateToString(infix, memoisation == Memoisation::On);
}
