#pragma once

// Switches for the project's own tests, fuzzer and benchmarks; not installed, and not exported
// from the shared library: they link the static one.

#include <vantrel/translation.h>

#include <cstdint>

namespace vantrel::testing {

// Whether the translator remembers the expressions it may read twice, by start position.
// Turning it off gives the same results more slowly; it exists so that tests and the fuzzer can
// compare both paths.
enum class Memoisation { On, Off };

Translation translate(std::u16string_view infix, Memoisation memoisation) noexcept;
StoredVerdict translate(std::u16string_view infix, PostfixStorage &storage,
                        Memoisation memoisation) noexcept;

} // namespace vantrel::testing

namespace vantrel::internal {

// The longest input any entry takes; a longer one is out of memory, which it would be anyway, so
// that no size computed from the length can overflow (the translation's text, output and memo
// each take a few bytes per character).
constexpr std::size_t longestInput = std::size_t(PTRDIFF_MAX) / 16;

// One call of the translator, as every entry makes it. The raw text is either given, or, for
// the C interface, which reads UTF-8, written by decode into a buffer of the call's working
// memory: decode writes at most maxLength UTF-16 units, of which at most openings are "(", and
// returns their number, or -1 when the text cannot be decoded; it is called again to write the
// same text for a refused input's place. The postfix text of an accepted input goes either into
// the storage, or, where deliver is set, is written in the working memory and handed to deliver,
// which copies it and throws std::bad_alloc when it cannot.
struct Call
{
    std::u16string_view text;
    std::size_t maxLength = 0;
    std::size_t openings = 0;
    std::ptrdiff_t (*decode)(char16_t *buffer, void *context) = nullptr;
    PostfixStorage *storage = nullptr;
    void (*deliver)(const char16_t *postfix, std::size_t length, void *context) = nullptr;
    void *context = nullptr;
    bool memoise = true;
    bool wantStop = true; // find a refused input's place and reason
    // Where set, filled in as the public translate fills it: the names and offsets, and an
    // accepted input's warnings.
    Diagnosis *diagnosis = nullptr;
};

struct CallVerdict : StoredVerdict
{
    bool invalidText = false; // decode returned -1; nothing was translated
};

CallVerdict translateCall(const Call &call) noexcept;

// Translates UTF-8 the short way where that alone gives the whole answer: text of ASCII that the
// rules accept and in which the quick look of the warnings finds nothing is read and written as
// bytes, without UTF-16 between. For any other text (other bytes, which may not be UTF-8; a
// refused input; possible warnings; memory or stack that ran out) it returns false, having
// answered nothing, and the caller translates the text with translateCall, which says why, where
// and what to warn about exactly as for the same text in UTF-16. The postfix text goes into the
// storage, or, where deliver is set, is written in the working memory and handed to deliver,
// which copies it and throws std::bad_alloc when it cannot. The working memory holds, for n bytes
// of which k are "(", the bytes normalised and the memo, (n + 1) + n / 4 + 16 k bytes, and with
// deliver the postfix text, 2 n + 16 bytes, as much as it usually needs.
class BytePostfixStorage;
struct AsciiCall
{
    std::string_view text;
    BytePostfixStorage *storage = nullptr;
    void (*deliver)(const char *postfix, std::size_t length, void *context) = nullptr;
    void *context = nullptr;
};
bool translateAcceptedAscii(const AsciiCall &call, std::size_t &postfixLength) noexcept;

} // namespace vantrel::internal
