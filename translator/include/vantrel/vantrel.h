#ifndef VANTREL_H
#define VANTREL_H

/* The translator for C and for any language that can call C: infix expressions in, the postfix
 * text read by the stack evaluator out. Usable from C89 and C++. The manual pages: vantrel(3)
 * for these functions (man 3 vantrel_translate), vantrel(7) for the language, the postfix text
 * and every reason an input may be refused.
 *
 * Every function is thread-safe: a translation keeps no state between calls and shares none with
 * other threads, and nothing is thrown or aborted across this interface; running out of memory
 * is a status. A NULL text with length 0 is the empty input. Lengths are size_t throughout; a
 * length longer than any memory (2^59 and more on a 64-bit machine) is out of memory, and no
 * character of the text is read.
 * What a translation takes of the caller's stack and how deep it nests are as vantrel::translate
 * promises in <vantrel/translation.h>.
 *
 * The structure below only grows at its end. A function that writes a longer structure comes
 * under a new name in the library's symbol versions, so a program built against this header
 * keeps getting the structure it knows. */

#include "version.h"

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) || defined(__CYGWIN__)
#define VANTREL_C_API
#else
#define VANTREL_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vantrel_status {
    VANTREL_OK = 0,
    VANTREL_REFUSED = 1,           /* not one complete input of the language */
    VANTREL_NESTED_TOO_DEEPLY = 2, /* its nesting outgrew the translator's stack budget */
    VANTREL_OUT_OF_MEMORY = 3,     /* memory or a stack segment could not be had */
    VANTREL_INVALID_UTF8 = 4,      /* the bytes are not UTF-8; the place is the first bad one */
    VANTREL_INVALID_ARGUMENT = 5   /* no result to write to, or NULL text with a length */
} vantrel_status;

typedef struct vantrel_translation
{
    vantrel_status status;
    char *postfix;         /* UTF-8, NUL-terminated; NULL unless status == VANTREL_OK */
    size_t postfix_length; /* in bytes, without the NUL */
    /* Where a refused input stops, 1-based; column in characters (a surrogate pair and a
     * character of several UTF-8 bytes are one). For input that ends where more was expected,
     * just past its last character that is not a space, tab or line break. 0 when accepted. */
    size_t line, column;
    /* Refused input only: 1 when it ended where more was expected, else 0. */
    int stops_at_end;
    /* Refused input only: why, in a few English words of UTF-8, NUL-terminated ("expected ')'
     * or an operator", "nested too deeply", "invalid UTF-8"); and where it helps, a second place
     * the reason refers to, such as the "(" left open, with its own words ("to match this '('").
     * related_line is 0 where there is none. */
    char reason[160];
    size_t related_line, related_column;
    char related[48];

    /* Since 2.1.0. Refused input: the reason's stable name, such as "unknown-function" or
     * "unclosed-parenthesis" (vantrel(7) lists them, vantrel_explanation explains them), and
     * where it stops as an offset from the start of the input in its code units: bytes of UTF-8
     * for vantrel_translate, 16-bit units for vantrel_translate_utf16. NULL and 0 when accepted.
     * The note's name and offset likewise, NULL and 0 where there is none. */
    const char *code;
    size_t offset;
    const char *related_code;
    size_t related_offset;
    /* Accepted input: how many warnings it has (input the language accepts but a person most
     * likely mistyped, such as "sin x", read as the name sinx), and the first of them: its name,
     * its place as line, column and offset, and its words. warning_code is NULL for none. */
    size_t warning_count;
    const char *warning_code;
    size_t warning_line, warning_column, warning_offset;
    char warning[160];
} vantrel_translation;

/* Translates UTF-8 text. Returns the status it also stores in *result, whose postfix text the
 * caller releases with vantrel_translation_free. */
VANTREL_C_API vantrel_status vantrel_translate(const char *utf8, size_t length,
                                               vantrel_translation *result);

/* Translates UTF-16 text in the machine's byte order. An unpaired surrogate is a character that
 * no rule accepts: the input is refused, as the same text is by the Qt layer. */
VANTREL_C_API vantrel_status vantrel_translate_utf16(const uint16_t *text, size_t length,
                                                     vantrel_translation *result);

/* Releases the postfix text and sets it to NULL; NULL and a freed result are left alone. */
VANTREL_C_API void vantrel_translation_free(vantrel_translation *result);

/* Since 2.1.0: the explanation of a reason's, note's or warning's name, a few lines of English
 * with an example, or NULL for a name that is none. */
VANTREL_C_API const char *vantrel_explanation(const char *code);

/* Since 2.1.0: the names of reasons, notes and warnings, from index 0; NULL past the last. */
VANTREL_C_API const char *vantrel_code(size_t index);

/* The library's version, e.g. "2.1.0": that of the library loaded, which may be newer than
 * VANTREL_VERSION_STRING of the header a program was built with. */
VANTREL_C_API const char *vantrel_version(void);

#ifdef __cplusplus
}
#endif

#endif
