// The shared library's entries of earlier versions, which programs built against them keep
// calling: vantrel_translate and vantrel_translate_utf16 of 2.0.0 write the structure as 2.0.0
// defined it, the part before its names and offsets; those of 2.1.0, from vantrel.cpp, the whole
// structure, and they are the default. Only the shared library has these; a program that links
// the static one is built against the header it links with.

#include <vantrel/vantrel.h>

#include <cstddef>
#include <cstring>

#if defined(__ELF__)

namespace {

constexpr std::size_t firstStructureSize = offsetof(vantrel_translation, code);

// Translates into a whole structure, and gives the caller the part it knows.
template <typename Entry>
vantrel_status intoFirstStructure(vantrel_translation *result, Entry entry)
{
    if (!result)
        return VANTREL_INVALID_ARGUMENT;
    vantrel_translation whole;
    const vantrel_status status = entry(&whole);
    std::memcpy(static_cast<void *>(result), &whole, firstStructureSize);
    return status;
}

} // namespace

__asm__(".symver vantrel_translate_2_0,vantrel_translate@VANTREL_2");
__asm__(".symver vantrel_translate_utf16_2_0,vantrel_translate_utf16@VANTREL_2");

extern "C" {

VANTREL_C_API vantrel_status vantrel_translate_2_1(const char *utf8, std::size_t length,
                                                   vantrel_translation *result);
VANTREL_C_API vantrel_status vantrel_translate_utf16_2_1(const uint16_t *text, std::size_t length,
                                                         vantrel_translation *result);

VANTREL_C_API vantrel_status vantrel_translate_2_0(const char *utf8, std::size_t length,
                                                   vantrel_translation *result);
VANTREL_C_API vantrel_status vantrel_translate_utf16_2_0(const uint16_t *text, std::size_t length,
                                                         vantrel_translation *result);

vantrel_status vantrel_translate_2_0(const char *utf8, std::size_t length,
                                     vantrel_translation *result)
{
    return intoFirstStructure(
        result, [&](vantrel_translation *whole) { return vantrel_translate(utf8, length, whole); });
}

vantrel_status vantrel_translate_utf16_2_0(const uint16_t *text, std::size_t length,
                                           vantrel_translation *result)
{
    return intoFirstStructure(result, [&](vantrel_translation *whole) {
        return vantrel_translate_utf16_2_1(text, length, whole);
    });
}

} // extern "C"

#endif
