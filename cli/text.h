// Text as the filter reads and writes it: UTF-8 bytes to and from the translator's UTF-16 (or its
// bytes, for ASCII), the
// dialog's input box's rules for what a character becomes, and file names made safe for messages.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace vantrel::cli {

// What the dialog's input box makes of a character when text is typed or pasted into it.
enum class InBox {
    Itself,
    Space,  // a no-break space
    LineEnd // the box starts a new line here
};

InBox inBox(char32_t codePoint);

// Turns UTF-8 bytes into the text that the input box hands to the translator for the same text,
// cut into inputs at line ends or at NUL bytes, or not cut at all.
class Decoder
{
public:
    enum class Cut {
        Nowhere,    // one input; each line end becomes one line feed
        AtLineEnds, // every line is an input
        AtNul       // every NUL-terminated record is an input; its line ends become spaces
    };

    explicit Decoder(Cut cut) : m_cut(cut) {}

    // Starts a new source; a byte-order mark is dropped only where a source begins.
    void startSource(bool byteOrderMarkPossible);

    Cut cut() const { return m_cut; }
    void reserve(qsizetype size) { m_ascii.reserve(size); }

    // The text of the current input so far.
    QString text() const { return m_wide ? m_text : asText(m_ascii); }
    bool isEmpty() const { return m_wide ? m_text.isEmpty() : m_ascii.isEmpty(); }
    // Whether the current input is ASCII so far, which the decoder keeps as bytes (text() widens
    // them): most input is, and the translator reads it as bytes, without a UTF-16 copy.
    bool isAscii() const { return !m_wide; }
    const QByteArray &ascii() const { return m_ascii; }
    // Frees the text's memory, for when there is too little left.
    void release()
    {
        m_text = QString();
        m_ascii = QByteArray();
    }

    // The 1-based line and column, in the current input's text, of its first byte that is not
    // UTF-8; line 0 when every byte was.
    qsizetype invalidLine() const { return m_invalidLine; }
    qsizetype invalidColumn() const { return m_invalidColumn; }

    // Told of each input that the cut ends, with text() holding that input.
    class Receiver
    {
    public:
        virtual void inputDone() = 0;

    protected:
        ~Receiver() = default;
    };

    // Decodes as much of [begin, end) as forms whole characters, all of it when the source ends
    // there, and returns how many bytes it used. At the end of each input that the cut makes, it
    // tells the receiver, and then goes on with the next input empty.
    qsizetype decode(const char *begin, const char *end, bool sourceEnds, Receiver &receiver);

private:
    // The bytes as UTF-16, a NUL among them included (Qt 5's QString::fromLatin1 of a
    // QByteArray stops at the first).
    static QString asText(const QByteArray &ascii)
    {
        return QString::fromLatin1(ascii.constData(), ascii.size());
    }
    void startInput();
    void noteInvalid(qsizetype position);
    // Each reads from in up to the end of an input, where it tells the receiver and returns, or
    // up to stop, and returns where it stopped: decodeAscii also before a byte past ASCII, and
    // decodeWide before a character whose rest is still to come, saying so in waiting.
    const uchar *decodeAscii(const uchar *in, const uchar *stop, Receiver &receiver);
    const uchar *decodeWide(const uchar *in, const uchar *stop, bool sourceEnds, Receiver &receiver,
                            bool &waiting);
    bool isLineFeedAfterReturn(uchar byte);
    // Writes a line end that does not end the input, as either decoder writes its units.
    template <typename Unit> void writeLineEnd(Unit *&out, const Unit *base);

    QByteArray m_ascii; // the input while it is ASCII
    QString m_text;     // the input once it is not
    bool m_wide = false;
    const Cut m_cut;
    qsizetype m_lineStart = 0; // where the current line begins in the text
    qsizetype m_line = 1;
    qsizetype m_invalidLine = 0;
    qsizetype m_invalidColumn = 0;
    bool m_byteOrderMarkPossible = false;
    bool m_afterCarriageReturn = false;
};

// Writes [in, end) as UTF-8 to out while a whole character still fits before outEnd, and returns
// where the writing ended; in is left at the first character not written. A lone surrogate has no
// UTF-8 form and is written as U+FFFD.
char *encodeUtf8(const QChar *&in, const QChar *end, char *out, const char *outEnd);

// The text the box makes of a command-line argument given in UTF-8, with no byte-order mark.
QString decodeArgument(const QByteArray &bytes);

// A file name as GNU tools put it into messages: as it is where nothing in it needs protection,
// else in single quotes, with control characters and bytes that are not UTF-8 written as $'\n'
// or $'\377'. alwaysQuote quotes even a plain name.
QByteArray quotedName(const QByteArray &name, bool alwaysQuote = false);

// A file name as cmd reads it, for messages on Windows: as it is where nothing in it needs
// protection, else in double quotes (a Windows file name cannot hold one). alwaysQuote quotes
// even a plain name.
QByteArray quotedForCmd(const QByteArray &name, bool alwaysQuote = false);

// Whether a word is not empty and every byte of it means itself in a shell, unquoted.
bool isPlainShellWord(const QByteArray &word);

// A file name as it goes in front of a place: as it is, so that editors find the file, unless a
// control character or a byte that is not UTF-8 could break the line, when it is quoted as above.
QByteArray nameBeforePlace(const QByteArray &name);

} // namespace vantrel::cli
