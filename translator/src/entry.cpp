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
#include <cstring>
#include <memory>
#include <new>

namespace vantrel::internal {

namespace {

// Puts the reason a refused input stops into the verdict. Out of line, so that the frame in which
// the rules start stays as small as it was.
VANTREL_NOINLINE Explained explainStop(const char16_t *text, const Context &ctx,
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

// Fills in an accepted input's warnings: their number and the first one.
void diagnoseAccepted(std::u16string_view raw, Diagnosis &diagnosis)
{
    struct First
    {
        std::u16string_view raw;
        Diagnosis &diagnosis;
    } first{raw, diagnosis};
    diagnosis.warningCount = findWarnings(
        raw, argumentsOf,
        [](const FoundWarning &found, void *context) {
            const First &sought = *static_cast<const First *>(context);
            if (sought.diagnosis.firstWarning.code)
                return;
            Warning &warning = sought.diagnosis.firstWarning;
            warning.code = rowOf(found.message).name;
            const TextPlace place = locate(sought.raw, found.position);
            warning.line = place.line;
            warning.column = place.column;
            warning.offset = std::size_t(found.position);
            std::strncpy(warning.message, found.words, sizeof warning.message - 1);
        },
        &first);
}

// The output written into the working memory, for a caller that has the text handed over: sized
// for the text the rules usually write, and continued on the heap past it.
template <typename Unit> class StagedStorage final : public BasicPostfixOutput<Unit>::Storage
{
public:
    StagedStorage(Unit *room, std::size_t capacity) : m_data(room), m_capacity(capacity) {}

    Unit *resize(std::size_t size) override
    {
        if (size > m_capacity) {
            std::unique_ptr<Unit[]> grown(new Unit[size]);
            std::copy_n(m_data, std::min(m_size, size), grown.get());
            m_heap = std::move(grown);
            m_data = m_heap.get();
            m_capacity = size;
        }
        m_size = size;
        return m_data;
    }
    const Unit *data() const { return m_data; }

private:
    Unit *m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::unique_ptr<Unit[]> m_heap;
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
    StagedStorage<char16_t> staged(call.deliver ? memory.take<char16_t>(outputRoom) : nullptr,
                                   outputRoom);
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
            if (call.diagnosis) {
                // Warnings read the raw text, which decoded text is only when decoded again.
                if (decoded)
                    call.decode(text, call.context);
                diagnoseAccepted(raw, *call.diagnosis);
            }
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
    const std::ptrdiff_t rulesStop =
        ctx.gaveUp != Context::GaveUp::No ? ctx.gaveUpAt : std::max(ctx.farthest, cursor);
    // The reason reads the normalised text, which holds decoded text only until it is decoded
    // again.
    const Explained explained = explainStop(text, ctx, rulesStop, result);
    const std::ptrdiff_t stop = explained.stop;
    if (decoded)
        call.decode(text, call.context);
    const std::u16string_view infix = raw;
    std::ptrdiff_t offset;
    if (stop >= ctx.inputLength && !result.outOfMemory && !result.nestedTooDeeply) {
        result.stopsAtEnd = true;
        offset = endOfContent(infix);
    } else {
        offset = rawPosition(infix, stop);
    }
    const TextPlace place = locate(infix, offset);
    result.stopLine = place.line;
    result.stopColumn = place.column;
    if (call.diagnosis) {
        call.diagnosis->code = rowOf(explained.reason).name;
        call.diagnosis->offset = std::size_t(offset);
    }

    if (explained.related >= 0) {
        const std::ptrdiff_t relatedOffset = rawPosition(infix, explained.related);
        const TextPlace relatedPlace = locate(infix, relatedOffset);
        result.relatedLine = relatedPlace.line;
        result.relatedColumn = relatedPlace.column;
        if (call.diagnosis) {
            call.diagnosis->relatedCode = rowOf(explained.note).name;
            call.diagnosis->relatedOffset = std::size_t(relatedOffset);
        }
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
        if (call.diagnosis) {
            *call.diagnosis = Diagnosis();
            call.diagnosis->code = rowOf(Message::OutOfMemory).name;
        }
    }
    return result;
}

namespace {

// The levels of every nested form that the stack budget holds where the translation maps stack
// segments (translation.h); without them the budget is smaller, and a refusal soon found.
constexpr std::size_t levelsSureToFit = 1000000;

// At least as many levels as the input nests: every nested construct opens with "(" or "!", and
// one opened by "(" ends at its ")".
std::size_t nestingBound(std::string_view text)
{
    std::size_t open = 0;
    std::size_t deepest = 0;
    std::size_t negations = 0;
    for (const char c : text) {
        if (c == '(')
            deepest = std::max(deepest, ++open);
        else if (c == ')' && open > 0)
            --open;
        else if (c == '!')
            ++negations;
    }
    return deepest + negations;
}

} // namespace

bool translateAcceptedAscii(const AsciiCall &call, std::size_t &postfixLength) noexcept
{
    const CancellationHeld cancellationHeld;
    try {
        const std::string_view utf8 = call.text;
        const std::size_t length = utf8.size();
        if (length > longestInput)
            return false;
        const std::size_t openings = std::size_t(std::count(utf8.begin(), utf8.end(), '('));
        // Input that may nest deeper than the stack budget is sure to hold goes the other way at
        // once: refused as nested too deeply, it would otherwise walk the whole budget twice.
        if (openings + std::size_t(std::count(utf8.begin(), utf8.end(), '!')) > levelsSureToFit &&
            nestingBound(utf8) > levelsSureToFit)
            return false;
        const std::size_t outputRoom =
            call.deliver ? std::size_t(BasicContext<char>::expectedOutput(std::ptrdiff_t(length)))
                         : 0;
        WorkingMemory memory(WorkingMemory::room<char>(length + 1) +
                             ExpressionMemo::room(length, openings) +
                             WorkingMemory::room<char>(outputRoom));
        char *const text = memory.take<char>(length + 1);
        const std::ptrdiff_t normalised = normaliseAsciiInto(utf8, text);
        if (normalised < 0 || mayHaveWarnings(utf8, argumentsOf))
            return false;
        StagedStorage<char> staged(call.deliver ? memory.take<char>(outputRoom) : nullptr,
                                   outputRoom);
        BasicContext<char> ctx(text, normalised, call.deliver ? staged : *call.storage, &memory,
                               openings);
        std::ptrdiff_t cursor = 0;
        parseStatements(ctx, cursor);
        if (ctx.gaveUp != BasicContext<char>::GaveUp::No || cursor != ctx.inputLength)
            return false;
        postfixLength = std::size_t(ctx.output.finish());
        if (call.deliver)
            call.deliver(staged.data(), postfixLength, call.context);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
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

vantrel::StoredVerdict vantrel::translate(std::u16string_view infix, PostfixStorage &storage,
                                          Diagnosis &diagnosis) noexcept
{
    diagnosis = Diagnosis();
    internal::Call call;
    call.text = infix;
    call.storage = &storage;
    call.diagnosis = &diagnosis;
    return internal::translateCall(call);
}

std::size_t vantrel::findWarnings(std::u16string_view infix,
                                  void (*report)(const Warning &warning, void *context),
                                  void *context) noexcept
{
    struct Reporter
    {
        std::u16string_view infix;
        void (*report)(const Warning &warning, void *context);
        void *context;
    } reporter{infix, report, context};
    return internal::findWarnings(
        infix, internal::argumentsOf,
        [](const internal::FoundWarning &found, void *self) {
            const Reporter &to = *static_cast<const Reporter *>(self);
            Warning warning;
            warning.code = internal::rowOf(found.message).name;
            const internal::TextPlace place = internal::locate(to.infix, found.position);
            warning.line = place.line;
            warning.column = place.column;
            warning.offset = std::size_t(found.position);
            std::strncpy(warning.message, found.words, sizeof warning.message - 1);
            to.report(warning, to.context);
        },
        &reporter);
}

const char *vantrel::explanationOf(std::string_view code) noexcept
{
    const internal::CatalogueRow *row = internal::rowNamed(code);
    return row ? internal::explanationOf(*row) : nullptr;
}

const char *vantrel::codeAt(std::size_t index) noexcept
{
    return index < internal::catalogueSize ? internal::catalogue[index].name : nullptr;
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
