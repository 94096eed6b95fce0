#pragma once

// The translator for C++ programs, on the standard library alone. <vantrel/translateinfix.h>
// gives the same to programs that use Qt, and <vantrel/vantrel.h> to C and other languages.
// The language, the postfix text and every reason an input may be refused: man 7 vantrel.

#include "version.h"

#include <cstddef>
#include <string>
#include <string_view>

#if defined(_WIN32) || defined(__CYGWIN__)
#define VANTREL_API
#else
#define VANTREL_API __attribute__((visibility("default")))
#endif

namespace vantrel {

// The outcome of one translation, with the reason and place where a refused input stops.
struct Verdict
{
    bool accepted = false;
    bool nestedTooDeeply = false; // refused because its nesting outgrew the stack budget
    bool outOfMemory = false;     // refused because memory or a stack segment could not be had
    bool stopsAtEnd = false;      // refused input: it ended where more was expected
    // The place where a refused input stops, 1-based, in the raw input: its line, and its column
    // in characters (a surrogate pair is one). For input that ends where more was expected, this
    // is just past its last character that is not a space, tab or line break. An unpaired
    // surrogate is one character, and no rule accepts it.
    std::size_t stopLine = 0;
    std::size_t stopColumn = 0;
    // Why a refused input was refused, in a few English words of UTF-8 such as "expected ')' or
    // an operator"; empty for an accepted input, and when the place was not wanted. Held here
    // rather than allocated, so that even out of memory has its words.
    char reason[160] = {};
    // Where it helps, a second place the reason refers to, such as the "(" that an input left
    // open, with its own words ("to match this '('"); relatedLine is 0 where there is none.
    std::size_t relatedLine = 0;
    std::size_t relatedColumn = 0;
    char related[48] = {};
};

struct Translation : Verdict
{
    // The postfix text read by the stack evaluator, all ASCII; empty when refused.
    std::u16string postfix;
};

// Translates one infix input into the postfix text read by the stack evaluator, and says why a
// refused input was refused. Never throws: out of memory is an answer.
//
// Calls are thread-safe: a translation keeps no state between calls and shares none with other
// threads. The library starts no threads. A call takes its working memory in one block sized
// from the input's length (about 2.3 bytes per character and 16 per "("; the C interface's
// UTF-16 entry adds room for the postfix text, 4 bytes per character; its UTF-8 entry reads
// ASCII as bytes, about 3.3 bytes per byte with the postfix text, and takes the UTF-16 way only
// for other text, refused text and text that may have warnings), and a thread keeps that block
// for its next call when it is at most 1 MiB, until the thread ends; a larger one goes back to
// malloc.
// Nesting of any depth up to the budget below is translated on the calling thread: a translation
// uses at most 48 KiB of the caller's stack (measured from the frame of the call) and continues
// deeper constructs on stack segments it maps for itself (a thread keeps the first 3.75 MiB of
// them for its next translation, until it ends). Those segments may take up to 1 GiB of address
// space in all (2 GiB in an unoptimised build, whose frames are larger), which is more than
// 1,000,000 nested constructs of every kind (each parenthesis, call, condition and conditional
// is one); only the pages used take memory. The segments double from 256 KiB to 64 MiB and then
// stay at 64 MiB, and a translation maps as many as fit in the budget: 23 (1023.75 MiB) in an
// optimised build, 39 (2047.75 MiB) in an unoptimised one, where a million levels of the deepest
// form take about 1.35 GiB with GCC and 1.7 GiB with Clang at -O0 (1.5 GiB and 31 segments for a
// 32-bit unoptimised build). Deeper input is refused as nested too deeply. At least 64 KiB of
// stack stay free below the translation's deepest frame for a signal handler without an
// alternate stack. A translation is not safe for asynchronous cancellation. A deferred
// cancellation waits for it: a translation reaches no cancellation point of its own, and holds
// off one that a PostfixStorage's resize reaches, so that a cancellation requested before or
// during the translation takes effect at the thread's first cancellation point after it returns.
// This is the one statement of that promise; the C interface, the Qt layer and the documents
// refer to it. A library built with the stack backend none (VANTREL_STACK_SWITCH=none, as for
// WebAssembly) maps no segments: it nests within a budget of levels sized from the caller's
// stack instead, and refuses deeper input as nested too deeply (README, "Speed and memory").
VANTREL_API Translation translate(std::u16string_view infix) noexcept;

// Where a layer over the translator keeps the postfix text, so that it needs no copy: Qt's
// layer writes straight into a QString.
class PostfixStorage
{
public:
    // Makes the storage hold size characters, keeping the first ones it held up to that size,
    // and returns them. Throws std::bad_alloc when there is no memory for them. It may reach a
    // cancellation point: the thread's cancellation waits until the translation returns.
    virtual char16_t *resize(std::size_t size) = 0;

protected:
    ~PostfixStorage() = default;
};

// Translates like translate, leaving the postfix text of an accepted input, and only that, in
// the storage's first postfixLength characters. Never throws. Finding a refused input's place
// takes a pass over it, which a caller that only wants the text can do without.
struct StoredVerdict : Verdict
{
    std::size_t postfixLength = 0;
};
enum class Place { Wanted, NotWanted };
VANTREL_API StoredVerdict translate(std::u16string_view infix, PostfixStorage &storage,
                                    Place place = Place::Wanted) noexcept;

// Since 2.1.0: the stable names of messages, the offsets of places, and warnings.
//
// Every reason, note and warning has a name in kebab case, such as "unknown-function" or
// "spaces-join-names", that never changes once released, so that programs can tell reasons apart
// without reading their words. vantrel(7) lists them; explanationOf gives each one's explanation.

// Something an accepted input holds that a person most likely mistyped, such as "sin x", which
// is read as the name sinx. A warning never changes the translation.
struct Warning
{
    const char *code = nullptr; // its name, such as "spaces-join-names"
    // Where it begins, 1-based, as a Verdict's stop place, and as an offset in UTF-16 units
    // from the start of the input.
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;
    char message[160] = {}; // in English words of UTF-8, NUL-terminated
};

// What a Verdict says, for programs: the names of its reason and note, their places as offsets,
// and an accepted input's warnings.
struct Diagnosis
{
    const char *code = nullptr; // the reason's name; nullptr for an accepted input
    std::size_t offset = 0;     // the stop place, in UTF-16 units from the start of the input
    const char *relatedCode = nullptr; // the note's name; nullptr where there is none
    std::size_t relatedOffset = 0;
    std::size_t warningCount = 0; // accepted input: how many warnings it has
    Warning firstWarning;         // the first of them, if any
};

// Translates like translate(infix, storage) and fills in the diagnosis. Never throws.
VANTREL_API StoredVerdict translate(std::u16string_view infix, PostfixStorage &storage,
                                    Diagnosis &diagnosis) noexcept;

// Calls report with each warning about an accepted input, in the order of the text, and returns
// how many there were. Allocates nothing; never throws.
VANTREL_API std::size_t findWarnings(std::u16string_view infix,
                                     void (*report)(const Warning &warning, void *context),
                                     void *context) noexcept;

// The explanation of a name, a few lines of English with an example, or nullptr for no name.
VANTREL_API const char *explanationOf(std::string_view code) noexcept;

// The names in the catalogue's order, from index 0; nullptr past the last.
VANTREL_API const char *codeAt(std::size_t index) noexcept;

} // namespace vantrel
