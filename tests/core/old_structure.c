/* A program built against 2.0.0 calls the entries of that version, which write no more than the
 * structure it knew: the bytes past it stay as the program left them. */
#define _GNU_SOURCE
#include <vantrel/vantrel.h>

#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

typedef vantrel_status (*Utf8Entry)(const char *, size_t, vantrel_translation *);
typedef vantrel_status (*Utf16Entry)(const uint16_t *, size_t, vantrel_translation *);

/* Gives 1 only when every byte still holds 0xA5, the pattern main fills the structure with before
   each versioned call; one changed byte gives 0. */
static int untouched(const unsigned char *tail, size_t size)
{
    size_t i;
    for (i = 0; i < size; ++i) {
        if (tail[i] != 0xA5)
            return 0;
    }
    return 1;
}

int main(void)
{
    /* The old structure ends where code begins, so the bytes from this offset to sizeof result are
       the tail that must keep the pattern. */
    const size_t known = offsetof(vantrel_translation, code);
    const uint16_t text[] = {'f', 'o', 'o', '(', '1', ')'};
    /* A plain call binds to the default version of a symbol; dlvsym asks for the one tagged
       VANTREL_2 by name, and gives NULL when there is none. */
    void *const utf8Symbol = dlvsym(RTLD_DEFAULT, "vantrel_translate", "VANTREL_2");
    void *const utf16Symbol = dlvsym(RTLD_DEFAULT, "vantrel_translate_utf16", "VANTREL_2");
    Utf8Entry utf8;
    Utf16Entry utf16;
    vantrel_translation result;
    unsigned char *const bytes = (unsigned char *)&result;
    int failed = 0;
    if (!utf8Symbol || !utf16Symbol) {
        puts("the entries of VANTREL_2 are missing");
        return 1;
    }
    /* As POSIX has dlsym's result called: through the bytes of the pointer. */
    memcpy(&utf8, &utf8Symbol, sizeof utf8);
    memcpy(&utf16, &utf16Symbol, sizeof utf16);
    /* Filled again before each versioned call, so that a check never sees bytes left by the call
       before. */
    memset(&result, 0xA5, sizeof result);
    if (utf8("foo(1)", 6, &result) != VANTREL_REFUSED || result.column != 1 ||
        !untouched(bytes + known, sizeof result - known))
        failed = puts("vantrel_translate@VANTREL_2 wrote past the structure of 2.0.0");
    memset(&result, 0xA5, sizeof result);
    if (utf16(text, 6, &result) != VANTREL_REFUSED ||
        !untouched(bytes + known, sizeof result - known))
        failed = puts("vantrel_translate_utf16@VANTREL_2 wrote past the structure of 2.0.0");
    memset(&result, 0xA5, sizeof result);
    if (utf8("1+2", 3, &result) != VANTREL_OK || strcmp(result.postfix, " 1 2 +") != 0 ||
        !untouched(bytes + known, sizeof result - known))
        failed = puts("vantrel_translate@VANTREL_2 gives another answer");
    /* Freed before the next call overwrites the postfix pointer. The fields from code on still
       hold 0xA5 here when the check above passed. */
    vantrel_translation_free(&result);
    /* Called by its plain name, the entry must fill code, which the versioned ones leave alone. */
    if (vantrel_translate("foo(1)", 6, &result) != VANTREL_REFUSED || !result.code ||
        strcmp(result.code, "unknown-function") != 0)
        failed = puts("vantrel_translate gives no name");
    if (!failed)
        puts("the entries of 2.0.0 write the structure of 2.0.0");
    return failed ? 1 : 0;
}
