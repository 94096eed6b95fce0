// The C interface: UTF-8 in and out, status codes for every outcome, no exception across it.

#include <vantrel/vantrel.h>

#include "compiler.h"
#include "translation_testing.h"
#include "unicodetext.h"
#include <vantrel/translation.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// The postfix text, handed over from the translation's working memory into memory from malloc of
// exactly its size, which the caller releases with free: the rules accept only ASCII, so each
// character is one byte of UTF-8.
struct Postfix
{
    char *bytes = nullptr;
    std::size_t length = 0;

    Postfix() = default;
    Postfix(const Postfix &) = delete;
    Postfix &operator=(const Postfix &) = delete;
    ~Postfix() { std::free(bytes); }

    void take(const char *text, std::size_t size)
    {
        char *const copy = static_cast<char *>(std::malloc(size + 1));
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, text, size);
        copy[size] = '\0';
        std::free(bytes);
        bytes = copy;
        length = size;
    }

    void take(const char16_t *text, std::size_t size)
    {
        char *const copy = static_cast<char *>(std::malloc(size + 1));
        if (!copy)
            throw std::bad_alloc();
        for (std::size_t i = 0; i < size; ++i)
            copy[i] = char(text[i]);
        copy[size] = '\0';
        std::free(bytes);
        bytes = copy;
        length = size;
    }
};

void clear(vantrel_translation *result)
{
    std::memset(result, 0, sizeof *result);
}

vantrel_status finish(const vantrel::StoredVerdict &verdict, Postfix &postfix,
                      vantrel_translation *result)
{
    if (verdict.accepted) {
        result->postfix = postfix.bytes;
        result->postfix_length = postfix.length;
        postfix.bytes = nullptr;
        result->status = VANTREL_OK;
        return VANTREL_OK;
    }
    result->status = verdict.outOfMemory       ? VANTREL_OUT_OF_MEMORY
                     : verdict.nestedTooDeeply ? VANTREL_NESTED_TOO_DEEPLY
                                               : VANTREL_REFUSED;
    result->line = verdict.stopLine;
    result->column = verdict.stopColumn;
    result->stops_at_end = verdict.stopsAtEnd ? 1 : 0;
    static_assert(sizeof result->reason == sizeof verdict.reason, "the reason fits as it is");
    static_assert(sizeof result->related == sizeof verdict.related, "the words fit as they are");
    std::memcpy(result->reason, verdict.reason, sizeof result->reason);
    result->related_line = verdict.relatedLine;
    result->related_column = verdict.relatedColumn;
    std::memcpy(result->related, verdict.related, sizeof result->related);
    return result->status;
}

void deliver(const char16_t *text, std::size_t length, void *context)
{
    static_cast<Postfix *>(context)->take(text, length);
}

// The names, the offsets and the first warning, with offsets in the input's own code units.
void describe(const vantrel::Diagnosis &diagnosis, std::size_t (*codeUnits)(std::size_t, void *),
              void *input, vantrel_translation *result)
{
    result->code = diagnosis.code;
    result->related_code = diagnosis.relatedCode;
    if (diagnosis.code) {
        result->offset = codeUnits(diagnosis.offset, input);
        if (diagnosis.relatedCode)
            result->related_offset = codeUnits(diagnosis.relatedOffset, input);
        return;
    }
    result->warning_count = diagnosis.warningCount;
    const vantrel::Warning &warning = diagnosis.firstWarning;
    if (!warning.code)
        return;
    result->warning_code = warning.code;
    result->warning_line = warning.line;
    result->warning_column = warning.column;
    result->warning_offset = codeUnits(warning.offset, input);
    static_assert(sizeof result->warning == sizeof warning.message, "the words fit as they are");
    std::memcpy(result->warning, warning.message, sizeof result->warning);
}

std::size_t sameUnits(std::size_t offset, void *)
{
    return offset;
}

// UTF-8 decoded to UTF-16, or the place of the first byte that is not UTF-8.
struct Decoded
{
    std::size_t length = 0;
    bool valid = true;
    std::size_t line = 1, column = 1;
    std::size_t offset = 0; // of the first byte that is not UTF-8
};

// Where the bytes before a position, all of them UTF-8, end: found only for input that is not.
void placeOf(const unsigned char *in, std::size_t position, Decoded &decoded)
{
    decoded.valid = false;
    decoded.offset = position;
    for (std::size_t i = 0; i < position; ++i) {
        if (in[i] == '\n') {
            ++decoded.line;
            decoded.column = 1;
        } else if (!vantrel::internal::isUtf8Continuation(in[i])) {
            ++decoded.column; // a character's first byte
        }
    }
}

struct Utf8Source
{
    const unsigned char *bytes;
    std::size_t length;
    Decoded decoded;
    Postfix postfix;
};

// Decodes the text into the translation's buffer, the first time and again for a refused
// input's place.
std::ptrdiff_t decode(char16_t *buffer, void *context)
{
    Utf8Source &source = *static_cast<Utf8Source *>(context);
    source.decoded = Decoded();
    const vantrel::internal::Utf8Decoding decoding = vantrel::internal::decodeUtf8(
        reinterpret_cast<const char *>(source.bytes), source.length, buffer);
    source.decoded.length = decoding.units;
    if (decoding.validBytes < source.length)
        placeOf(source.bytes, decoding.validBytes, source.decoded);
    return source.decoded.valid ? std::ptrdiff_t(source.decoded.length) : -1;
}

void deliverUtf8(const char16_t *text, std::size_t length, void *context)
{
    static_cast<Utf8Source *>(context)->postfix.take(text, length);
}

// The bytes of valid UTF-8 that hold its first units of UTF-16.
std::size_t utf8Offset(std::size_t units, void *context)
{
    const Utf8Source &source = *static_cast<const Utf8Source *>(context);
    return vantrel::internal::utf8BytesOfUnits(reinterpret_cast<const char *>(source.bytes),
                                               source.length, units);
}

} // namespace

// The shared library names the entries of this version apart from those of earlier versions,
// and symbolversions.cpp gives those their versions.
#if defined(VANTREL_SYMBOL_VERSIONS) && defined(__ELF__)
#define VANTREL_CURRENT(name) name##_2_1
__asm__(".symver vantrel_translate_2_1,vantrel_translate@@VANTREL_2.1");
__asm__(".symver vantrel_translate_utf16_2_1,vantrel_translate_utf16@@VANTREL_2.1");
extern "C" {
VANTREL_C_API vantrel_status vantrel_translate_2_1(const char *, std::size_t,
                                                   vantrel_translation *);
VANTREL_C_API vantrel_status vantrel_translate_utf16_2_1(const uint16_t *, std::size_t,
                                                         vantrel_translation *);
}
#else
#define VANTREL_CURRENT(name) name
#endif

extern "C" {

vantrel_status VANTREL_CURRENT(vantrel_translate)(const char *utf8, std::size_t length,
                                                  vantrel_translation *result)
{
    if (!result)
        return VANTREL_INVALID_ARGUMENT;
    clear(result);
    if (!utf8 && length) {
        result->status = VANTREL_INVALID_ARGUMENT;
        return result->status;
    }
    Utf8Source source{reinterpret_cast<const unsigned char *>(utf8), length, {}, {}};
#if VANTREL_READS_BYTES
    // Most input is ASCII that is accepted without a warning: it is translated as bytes. Any
    // other goes the way below, which says what there is to say about it.
    vantrel::internal::AsciiCall ascii;
    ascii.text = std::string_view(utf8 ? utf8 : "", length);
    ascii.deliver = [](const char *text, std::size_t size, void *postfix) {
        static_cast<Postfix *>(postfix)->take(text, size);
    };
    ascii.context = &source.postfix;
    std::size_t written = 0;
    if (vantrel::internal::translateAcceptedAscii(ascii, written)) {
        vantrel::StoredVerdict accepted;
        accepted.accepted = true;
        return finish(accepted, source.postfix, result);
    }
#endif
    vantrel::internal::Call call;
    // UTF-16 takes at most one unit per byte; "(" is one byte of UTF-8 and no part of another
    // character's. A length beyond any memory is out of memory before a byte is read.
    call.maxLength = length;
    if (length && length <= vantrel::internal::longestInput)
        call.openings = std::size_t(std::count(utf8, utf8 + length, '('));
    call.decode = decode;
    call.deliver = deliverUtf8;
    call.context = &source;
    vantrel::Diagnosis diagnosis;
    call.diagnosis = &diagnosis;
    const vantrel::internal::CallVerdict verdict = vantrel::internal::translateCall(call);
    if (verdict.invalidText) {
        result->status = VANTREL_INVALID_UTF8;
        result->line = source.decoded.line;
        result->column = source.decoded.column;
        std::strcpy(result->reason, "invalid UTF-8");
        result->code = "invalid-utf8";
        result->offset = source.decoded.offset;
        return result->status;
    }
    const vantrel_status status = finish(verdict, source.postfix, result);
    describe(diagnosis, utf8Offset, &source, result);
    return status;
}

vantrel_status VANTREL_CURRENT(vantrel_translate_utf16)(const uint16_t *text, std::size_t length,
                                                        vantrel_translation *result)
{
    if (!result)
        return VANTREL_INVALID_ARGUMENT;
    clear(result);
    if (!text && length) {
        result->status = VANTREL_INVALID_ARGUMENT;
        return result->status;
    }
    static_assert(sizeof(uint16_t) == sizeof(char16_t), "UTF-16 units are 16 bits");
    const char16_t *const units = text ? reinterpret_cast<const char16_t *>(text) : u"";
    Postfix postfix;
    vantrel::internal::Call call;
    call.text = std::u16string_view(units, length);
    call.deliver = deliver;
    call.context = &postfix;
    vantrel::Diagnosis diagnosis;
    call.diagnosis = &diagnosis;
    const vantrel_status status = finish(vantrel::internal::translateCall(call), postfix, result);
    describe(diagnosis, sameUnits, nullptr, result);
    return status;
}

void vantrel_translation_free(vantrel_translation *result)
{
    if (!result)
        return;
    std::free(result->postfix);
    result->postfix = nullptr;
    result->postfix_length = 0;
}

const char *vantrel_explanation(const char *code)
{
    return code ? vantrel::explanationOf(code) : nullptr;
}

const char *vantrel_code(size_t index)
{
    return vantrel::codeAt(index);
}

const char *vantrel_version(void)
{
    return VANTREL_VERSION_STRING;
}

} // extern "C"
