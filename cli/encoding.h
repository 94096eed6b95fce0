// Sources in UTF-16: read as such when they begin with a byte-order mark, and recognised when
// they do not, so that they can be refused once rather than line by line.
#pragma once

#include <QByteArray>

namespace vantrel::cli {

enum class Encoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

// What the first bytes of a source say: UTF-16 with a byte-order mark, or UTF-8.
Encoding markedEncoding(const char *begin, const char *end);

// Whether the first bytes of a source are UTF-16 without a mark: text whose every other byte is
// NUL, which UTF-8 text never is. Needs a few characters to tell; the name of the encoding, for
// the message, or nothing.
const char *unmarkedUtf16(const char *begin, const char *end);

// Appends [begin, end) of UTF-16 in the given order as UTF-8 to out, as far as it forms whole
// characters (all of it when the source ends there), and returns how many bytes it used. A lone
// surrogate has no UTF-8 form and becomes bytes that are not UTF-8 (0xFF), so that the decoder
// reports its place.
qsizetype utf16ToUtf8(Encoding encoding, const char *begin, const char *end, bool sourceEnds,
                      QByteArray &out);

} // namespace vantrel::cli
