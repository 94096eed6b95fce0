#include "plaintranslator.h"
#include "translateinfix_testing.h"
#include <vantrel/vantrel.h>

#include <QThread>

#include <cstddef>
#include <cstdint>

#include <cstdio>
#include <cstring>

using vantrel::testing::Memoisation;

// Feeds arbitrary bytes, read as UTF-8, to the translator and checks what must hold for every
// input. A failed check aborts, so libFuzzer keeps the input that caused it.

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        __builtin_trap();
    }
}

bool sameTranslation(const InfixTranslation &a, const InfixTranslation &b)
{
    return a.postfix == b.postfix && a.nestedTooDeeply == b.nestedTooDeeply &&
           a.stopsAtEnd == b.stopsAtEnd && a.stopLine == b.stopLine &&
           a.stopColumn == b.stopColumn && a.reason == b.reason && a.related == b.related &&
           a.relatedLine == b.relatedLine && a.relatedColumn == b.relatedColumn;
}

// Without remembered results, a conditional inside the left side of a comparison is parsed twice
// per level, so the work grows with a power of the number of parentheses; a few of them keep the
// comparison quick.
bool cheapWithoutMemoisation(const QString &input)
{
    return input.size() <= 256 && input.count(u'(') <= 24;
}

// Translates on a thread with a small stack. The translator takes a bounded part of its caller's
// stack and continues deeper nesting on stacks of its own, so the result must not change; the
// stack is as large as that bound is under AddressSanitizer, whose frames are several times
// larger.
QString translateOnSmallStack(const QString &input)
{
    QString postfix;
    QThread *const thread = QThread::create([&] { postfix = translateInfix(input); });
    thread->setStackSize(512 * 1024);
    thread->start();
    thread->wait();
    delete thread;
    return postfix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString postfix = translateInfix(input);
    // Every accepted input is written after a space, even the empty one.
    check(postfix.isEmpty() || postfix.startsWith(u' '), "result empty or begins with a space");
    check(!postfix.contains(u'^'), "the power operator is always written **");
    check(translateInfix(input) == postfix, "the same input gives the same result");

    const InfixTranslation detailed = translateInfixDetailed(input);
    check(detailed.postfix == postfix, "translateInfixDetailed agrees with translateInfix");
    check(detailed.accepted() == !postfix.isEmpty(), "accepted() means a non-empty result");
    if (detailed.accepted()) {
        check(!detailed.nestedTooDeeply && !detailed.stopsAtEnd && detailed.stopLine == 0 &&
                  detailed.stopColumn == 0,
              "an accepted input has no stop position");
    } else {
        const qsizetype lines = input.count(u'\n') + 1;
        check(detailed.stopLine >= 1 && detailed.stopLine <= lines,
              "the stop line lies within the input");
        check(detailed.stopColumn >= 1 && detailed.stopColumn <= input.size() + 1,
              "the stop column lies within its line or just after it");
        check(!detailed.reason.isEmpty(), "a refused input has a reason");
        check(detailed.related.isEmpty() == (detailed.relatedLine == 0),
              "a related place has its words, and words their place");
        check(detailed.relatedLine <= detailed.stopLine, "a related place comes before the stop");
    }
    // Nesting is limited only by a stack budget that takes millions of levels to spend, far more
    // than an input of the fuzzer's size can hold.
    check(!detailed.nestedTooDeeply, "no input of this size is nested too deeply");

    if (input.count(u'(') + input.count(u'!') >= 64)
        check(translateOnSmallStack(input) == postfix, "the caller's stack does not matter");

    // White space at the end changes nothing: it goes before parsing and cannot join two stars.
    check(translateInfix(input + u'\n') == postfix, "a trailing line break changes nothing");

    // The C interface reads ASCII as bytes and other text as UTF-16; it answers as its UTF-16
    // entry does on the same text, wherever the bytes are UTF-8 (and the text above is the same
    // text: it may have left out a byte-order mark).
    vantrel_translation bytes, units;
    vantrel_translate(reinterpret_cast<const char *>(data), size, &bytes);
    if (bytes.status != VANTREL_INVALID_UTF8 &&
        !(size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0)) {
        vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(input.utf16()),
                                std::size_t(input.size()), &units);
        const auto same = [](const char *a, const char *b) {
            return a == b || (a && b && std::strcmp(a, b) == 0);
        };
        check(bytes.status == units.status && bytes.postfix_length == units.postfix_length &&
                  same(bytes.postfix, units.postfix) && bytes.line == units.line &&
                  bytes.column == units.column && bytes.stops_at_end == units.stops_at_end &&
                  same(bytes.reason, units.reason) && same(bytes.related, units.related) &&
                  bytes.related_line == units.related_line &&
                  bytes.related_column == units.related_column && same(bytes.code, units.code) &&
                  same(bytes.related_code, units.related_code) &&
                  bytes.warning_count == units.warning_count &&
                  same(bytes.warning_code, units.warning_code) &&
                  bytes.warning_line == units.warning_line &&
                  bytes.warning_column == units.warning_column &&
                  same(bytes.warning, units.warning),
              "the C interface's UTF-8 and UTF-16 entries agree");
        vantrel_translation_free(&units);
    }
    vantrel_translation_free(&bytes);

    if (cheapWithoutMemoisation(input)) {
        check(sameTranslation(vantrel::testing::translateInfixDetailed(input, Memoisation::Off),
                              detailed),
              "remembering rule results does not change the translation");
        check(plainTranslation(input) == postfix, "a plainly written translator agrees");
    }
    return 0;
}
