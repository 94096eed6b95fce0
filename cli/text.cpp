#include "text.h"

#include "unicodetext.h"

#include <cstddef>
#include <cstring>

namespace vantrel::cli {

namespace {

const char byteOrderMark[] = {'\xEF', '\xBB', '\xBF'};

class Discard : public Decoder::Receiver
{
public:
    void inputDone() override {}
};

} // namespace

// A no-break space becomes a space. The box starts a new line at a line feed, a carriage return,
// the line and paragraph separators, and U+FDD0 and U+FDD1, which its document keeps for itself
// as frame marks. (A carriage return followed by a line feed is one line end; the decoder sees to
// that, since it is a rule about two characters.)
InBox inBox(char32_t codePoint)
{
    switch (codePoint) {
    case 0x00A0:
        return InBox::Space;
    case '\n':
    case '\r':
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
        return InBox::LineEnd;
    default:
        return InBox::Itself;
    }
}

void Decoder::startSource(bool byteOrderMarkPossible)
{
    m_byteOrderMarkPossible = byteOrderMarkPossible;
    m_afterCarriageReturn = false;
    startInput();
}

void Decoder::startInput()
{
    // Each keeps its capacity for the next input.
    m_ascii.resize(0);
    m_text.resize(0);
    m_wide = false;
    m_line = 1;
    m_lineStart = 0;
    m_invalidLine = 0;
    m_invalidColumn = 0;
}

void Decoder::noteInvalid(qsizetype position)
{
    if (m_invalidLine > 0)
        return;
    m_invalidLine = m_line;
    // Columns count characters, so the second half of a surrogate pair adds nothing.
    const QChar *const chars = m_text.constData();
    qsizetype column = 1;
    for (qsizetype i = m_lineStart; i < position; ++i) {
        if (!internal::isLowSurrogate(chars[i].unicode()) || i == m_lineStart ||
            !internal::isHighSurrogate(chars[i - 1].unicode()))
            ++column;
    }
    m_invalidColumn = column;
}

qsizetype Decoder::decode(const char *begin, const char *end, bool sourceEnds, Receiver &receiver)
{
    const auto *in = reinterpret_cast<const uchar *>(begin);
    const auto *const stop = reinterpret_cast<const uchar *>(end);
    if (m_byteOrderMarkPossible) {
        const size_t available = size_t(stop - in);
        if (available < 3 && !sourceEnds && std::memcmp(in, byteOrderMark, available) == 0)
            return 0; // too early to tell
        if (available >= 3 && std::memcmp(in, byteOrderMark, 3) == 0)
            in += 3;
        m_byteOrderMarkPossible = false;
    }

    bool waiting = false;
    while (in < stop && !waiting) {
        if (!m_wide) {
            in = decodeAscii(in, stop, receiver);
            if (in == stop || *in < 0x80)
                continue; // an input ended
            // The input is not ASCII after all: what it has so far becomes UTF-16.
            m_text = asText(m_ascii);
            m_ascii = QByteArray();
            m_wide = true;
        }
        in = decodeWide(in, stop, sourceEnds, receiver, waiting);
    }
    return reinterpret_cast<const char *>(in) - begin;
}

// Whether an ASCII control byte is the line feed of a CR LF pair, whose carriage return has
// already ended the line; a carriage return is noted for the byte after it.
bool Decoder::isLineFeedAfterReturn(uchar byte)
{
    const bool lineFeedAfterReturn = byte == '\n' && m_afterCarriageReturn;
    m_afterCarriageReturn = byte == '\r';
    return lineFeedAfterReturn;
}

// Within one input a line end is white space to the translator. A record keeps to one line, so
// that its columns count every character from its start.
template <typename Unit> void Decoder::writeLineEnd(Unit *&out, const Unit *base)
{
    *out++ = Unit(ushort(m_cut == Cut::Nowhere ? '\n' : ' '));
    if (m_cut == Cut::Nowhere) {
        ++m_line;
        m_lineStart = out - base;
    }
}

const uchar *Decoder::decodeAscii(const uchar *in, const uchar *stop, Receiver &receiver)
{
    // Every byte gives at most one byte, so this much room is always enough.
    const qsizetype length = m_ascii.size();
    m_ascii.resize(length + (stop - in));
    char *const base = m_ascii.data();
    char *out = base + length;
    while (in < stop) {
        const uchar byte = *in;
        // Most characters are ASCII above the carriage return and stand for themselves.
        if (byte > '\r' && byte < 0x80) {
            *out++ = char(byte);
            ++in;
            m_afterCarriageReturn = false;
            continue;
        }
        if (byte >= 0x80)
            break;
        ++in;
        if (isLineFeedAfterReturn(byte))
            continue;
        const bool recordEnds = byte == 0 && m_cut == Cut::AtNul;
        if (!recordEnds && inBox(byte) == InBox::Itself) {
            *out++ = char(byte);
            continue;
        }
        // Of ASCII, only the line ends are not themselves in the box.
        if (!recordEnds && m_cut != Cut::AtLineEnds) {
            writeLineEnd(out, base);
            continue;
        }
        // Here an input ends.
        m_ascii.resize(out - base);
        receiver.inputDone();
        startInput();
        return in;
    }
    m_ascii.resize(out - base);
    return in;
}

const uchar *Decoder::decodeWide(const uchar *in, const uchar *stop, bool sourceEnds,
                                 Receiver &receiver, bool &waiting)
{
    // Every byte gives at most one UTF-16 unit, so this much room is always enough.
    const qsizetype length = m_text.size();
    m_text.resize(length + (stop - in));
    QChar *const base = m_text.data();
    QChar *out = base + length;
    while (in < stop) {
        const uchar byte = *in;
        // Most characters are ASCII above the carriage return and stand for themselves.
        if (byte > '\r' && byte < 0x80) {
            *out++ = QChar(ushort(byte));
            ++in;
            m_afterCarriageReturn = false;
            continue;
        }
        InBox becomes = InBox::Itself;
        bool recordEnds = false;
        if (byte < 0x80) {
            ++in;
            if (isLineFeedAfterReturn(byte))
                continue;
            if (byte == 0 && m_cut == Cut::AtNul)
                recordEnds = true;
            else
                becomes = inBox(byte);
            if (becomes == InBox::Itself && !recordEnds) {
                *out++ = QChar(ushort(byte));
                continue;
            }
        } else {
            m_afterCarriageReturn = false;
            char32_t codePoint = 0;
            const int sequenceLength = internal::readUtf8Sequence(in, stop, codePoint);
            if (sequenceLength < 0 && !sourceEnds) {
                waiting = true; // the rest of the character is still to come
                break;
            }
            if (sequenceLength <= 0) {
                noteInvalid(out - base);
                *out++ = QChar(QChar::ReplacementCharacter);
                ++in;
                continue;
            }
            in += sequenceLength;
            becomes = inBox(codePoint);
            if (becomes == InBox::Itself) {
                if (codePoint >= 0x10000) {
                    *out++ = QChar(internal::highSurrogateOf(codePoint));
                    *out++ = QChar(internal::lowSurrogateOf(codePoint));
                } else {
                    *out++ = QChar(ushort(codePoint));
                }
                continue;
            }
        }
        if (becomes == InBox::Space) {
            *out++ = QLatin1Char(' ');
            continue;
        }
        if (becomes == InBox::LineEnd && m_cut != Cut::AtLineEnds) {
            writeLineEnd(out, base);
            continue;
        }
        // Here an input ends.
        m_text.resize(out - base);
        receiver.inputDone();
        startInput();
        return in;
    }
    m_text.resize(out - base);
    return in;
}

char *encodeUtf8(const QChar *&from, const QChar *end, char *out, const char *outEnd)
{
    static_assert(sizeof(QChar) == sizeof(char16_t), "a QChar is a UTF-16 unit");
    const auto *in = reinterpret_cast<const char16_t *>(from);
    const auto *const stop = reinterpret_cast<const char16_t *>(end);
    for (;;) {
        out = internal::encodeUtf8(in, stop, out, outEnd);
        if (in == stop || outEnd - out < std::ptrdiff_t(internal::longestUtf8Sequence))
            break;
        // Stopped at a surrogate without its other half.
        out += internal::encodeUtf8(internal::replacementCharacter, out);
        ++in;
    }
    from = reinterpret_cast<const QChar *>(in);
    return out;
}

QString decodeArgument(const QByteArray &bytes)
{
    Decoder decoder(Decoder::Cut::Nowhere);
    decoder.startSource(false);
    Discard discard;
    decoder.decode(bytes.constData(), bytes.constData() + bytes.size(), true, discard);
    return decoder.text();
}

namespace {

// The escape for a character that must not reach a message as it is, or an empty array.
QByteArray escapeFor(const uchar *in, const uchar *end, int &length)
{
    length = 1;
    const uchar c = *in;
    if (c >= 0x80) {
        char32_t codePoint = 0;
        const int sequenceLength = internal::readUtf8Sequence(in, end, codePoint);
        if (sequenceLength > 0 && codePoint >= 0xA0) {
            length = sequenceLength;
            return QByteArray();
        }
        // Not UTF-8, or a C1 control character: every byte as an octal escape.
        length = sequenceLength > 0 ? sequenceLength : 1;
    } else if (c >= 0x20 && c != 0x7F) {
        return QByteArray();
    }
    static const char letters[] = "abtnvfr";
    if (c >= '\a' && c <= '\r')
        return QByteArray("\\") + letters[c - '\a'];
    QByteArray escape;
    for (int i = 0; i < length; ++i) {
        const uchar byte = in[i];
        escape += '\\';
        escape += char('0' + (byte >> 6));
        escape += char('0' + ((byte >> 3) & 7));
        escape += char('0' + (byte & 7));
    }
    return escape;
}

bool hasEscapes(const QByteArray &name)
{
    const auto *in = reinterpret_cast<const uchar *>(name.constData());
    const auto *const end = in + name.size();
    while (in < end) {
        int length = 0;
        if (!escapeFor(in, end, length).isEmpty())
            return true;
        in += length;
    }
    return false;
}

} // namespace

bool isPlainShellWord(const QByteArray &word)
{
    for (const char c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || (c != '\0' && std::strchr("%+,-./:=@_^", c));
        if (!plain)
            return false;
    }
    return !word.isEmpty();
}

QByteArray quotedName(const QByteArray &name, bool alwaysQuote)
{
    if (!alwaysQuote && isPlainShellWord(name))
        return name;

    // Runs of ordinary characters go in single quotes, a single quote as \', and escapes in
    // $'...', all joined into one shell word, such as 'a b'$'\n''c'.
    enum class In { Nothing, Quotes, Escapes } state = In::Nothing;
    QByteArray word;
    const auto *in = reinterpret_cast<const uchar *>(name.constData());
    const auto *const end = in + name.size();
    const auto enter = [&](In next, const char *opening) {
        if (state == next)
            return;
        if (state != In::Nothing)
            word += '\'';
        word += opening;
        state = next;
    };
    while (in < end) {
        int length = 0;
        const QByteArray escape = escapeFor(in, end, length);
        if (!escape.isEmpty()) {
            enter(In::Escapes, "$'");
            word += escape;
        } else if (*in == '\'') {
            if (state != In::Nothing)
                word += '\'';
            state = In::Nothing;
            word += "\\'";
        } else {
            enter(In::Quotes, "'");
            word.append(reinterpret_cast<const char *>(in), length);
        }
        in += length;
    }
    if (state != In::Nothing)
        word += '\'';
    return word.isEmpty() ? QByteArray("''") : word;
}

QByteArray nameBeforePlace(const QByteArray &name)
{
    return hasEscapes(name) ? quotedName(name, true) : name;
}

QByteArray quotedForCmd(const QByteArray &name, bool alwaysQuote)
{
    bool plain = !name.isEmpty() && !alwaysQuote;
    for (const char c : name) {
        if (uchar(c) <= ' ' || std::strchr("&|<>^%!()\",;=\"'`", c))
            plain = false;
    }
    return plain ? name : '"' + name + '"';
}

} // namespace vantrel::cli
