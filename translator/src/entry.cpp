// The entries: each normalises the raw input, runs the grammar over it, and for a refused input
// says why and where it stops, in the raw text's lines and columns.

#include "translation_testing.h"
#include <vantrel/translation.h>

#include "cancellation.h"
#include "grammar.h"
#include "parsecontext.h"
#include "reasons.h"
#include "sourcetext.h"
#include "workingmemory.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace vantrel::internal {

namespace {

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

// The output written into the working memory, for a caller that has the text handed over: sized
// for the text the rules usually write, and continued on the heap past it.
class StagedStorage final : public PostfixStorage
{
public:
    StagedStorage(char16_t *room, std::size_t capacity) : m_data(room), m_capacity(capacity) {}

    char16_t *resize(std::size_t size) override
    {
        if (size > m_capacity) {
            std::unique_ptr<char16_t[]> grown(new char16_t[size]);
            std::copy_n(m_data, std::min(m_size, size), grown.get());
            m_heap = std::move(grown);
            m_data = m_heap.get();
            m_capacity = size;
        }
        m_size = size;
        return m_data;
    }
    const char16_t *data() const { return m_data; }

private:
    char16_t *m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::unique_ptr<char16_t[]> m_heap;
};

std::size_t openingsIn(std::u16string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), u'('));
}

void translate(const Call &call, CallVerdict &result)
{
    const bool decoded = call.decode != nullptr;
    const std::size_t maxLength = decoded ? call.maxLength : call.text.size();
    const std::size_t openings = decoded ? call.openings : openingsIn(call.text);
    const std::size_t outputRoom =
        call.deliver ? std::size_t(Context::expectedOutput(std::ptrdiff_t(maxLength))) : 0;
    WorkingMemory memory(WorkingMemory::room<char16_t>(maxLength + 1) +
                         (call.memoise ? ExpressionMemo::room(maxLength, openings) : 0) +
                         WorkingMemory::room<char16_t>(outputRoom));
    char16_t *const text = memory.take<char16_t>(maxLength + 1);
    std::u16string_view raw = call.text;
    std::ptrdiff_t length;
    if (decoded) {
        const std::ptrdiff_t rawLength = call.decode(text, call.context);
        if (rawLength < 0) {
            result.invalidText = true;
            return;
        }
        raw = std::u16string_view(text, std::size_t(rawLength));
        length = normaliseInPlace(text, raw.size());
    } else {
        length = normaliseInto(raw, text);
    }
    StagedStorage staged(call.deliver ? memory.take<char16_t>(outputRoom) : nullptr, outputRoom);
    PostfixStorage &storage = call.deliver ? staged : *call.storage;
    Context ctx(text, length, storage, call.memoise ? &memory : nullptr, openings);
    std::ptrdiff_t cursor = 0;
    bool outOfMemory = false;
    try {
        parseStatements(ctx, cursor);
        if (ctx.gaveUp == Context::GaveUp::No && cursor == ctx.inputLength) {
            result.postfixLength = std::size_t(ctx.output.finish());
            if (call.deliver)
                call.deliver(staged.data(), result.postfixLength, call.context);
            result.accepted = true;
            return;
        }
        ctx.expectedThere(cursor, Expected::End);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    }
    result.nestedTooDeeply = ctx.gaveUp == Context::GaveUp::NestedTooDeeply;
    result.outOfMemory = outOfMemory || ctx.gaveUp == Context::GaveUp::OutOfMemory;
    if (!call.wantStop)
        return;
    // The input must end where the sequence stops, so that place was compared too.
    const std::ptrdiff_t stop =
        ctx.gaveUp != Context::GaveUp::No ? ctx.gaveUpAt : std::max(ctx.farthest, cursor);
    // The reason reads the normalised text, which holds decoded text only until it is decoded
    // again.
    const std::ptrdiff_t related = explainStop(text, ctx, stop, result);
    if (decoded)
        call.decode(text, call.context);
    const std::u16string_view infix = raw;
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

CallVerdict translateCall(const Call &call) noexcept
{
    // A cancellation point in the storage's resize would unwind through this function, which
    // throws nothing, and end the process: the cancellation waits until the translation returns.
    const CancellationHeld cancellationHeld;
    CallVerdict result;
    try {
        if ((call.decode ? call.maxLength : call.text.size()) > longestInput)
            throw std::bad_alloc();
        translate(call, result);
    } catch (const std::bad_alloc &) {
        // Memory ran out before the rules began (the working memory or the output), or the input
        // is longer than any memory.
        result = CallVerdict();
        result.outOfMemory = true;
        result.stopLine = 1;
        result.stopColumn = 1;
        if (call.wantStop)
            explainOutOfMemory(result.reason, sizeof result.reason);
    }
    return result;
}

namespace {

StoredVerdict translateStored(std::u16string_view infix, PostfixStorage &storage, bool memoise,
                              bool wantStop) noexcept
{
    Call call;
    call.text = infix;
    call.storage = &storage;
    call.memoise = memoise;
    call.wantStop = wantStop;
    return translateCall(call);
}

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

Translation translateToString(std::u16string_view infix, bool memoise) noexcept
{
    Translation result;
    StringStorage storage;
    static_cast<Verdict &>(result) = translateStored(infix, storage, memoise, true);
    if (result.accepted)
        result.postfix = std::move(storage.text);
    return result;
}

} // namespace

} // namespace vantrel::internal

vantrel::Translation vantrel::translate(std::u16string_view infix) noexcept
{
    return internal::translateToString(infix, true);
}

vantrel::StoredVerdict vantrel::translate(std::u16string_view infix, PostfixStorage &storage,
                                          Place place) noexcept
{
    return internal::translateStored(infix, storage, true, place == Place::Wanted);
}

vantrel::StoredVerdict vantrel::testing::translate(std::u16string_view infix,
                                                   PostfixStorage &storage,
                                                   Memoisation memoisation) noexcept
{
    return internal::translateStored(infix, storage, memoisation == Memoisation::On, true);
}

vantrel::Translation vantrel::testing::translate(std::u16string_view infix,
                                                 Memoisation memoisation) noexcept
{
    return internal::translateToString(infix, memoisation == Memoisation::On);
}
