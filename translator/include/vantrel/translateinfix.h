#pragma once

// The translator for programs that use Qt: a thin layer over <vantrel/translation.h>, which reads
// the QString where it stands and writes the postfix text straight into the QString returned.
// The language, the postfix text and every reason an input may be refused: man 7 vantrel.

#include "translation.h"

#include <QList>
#include <QString>

#include <limits>
#include <new>

// Translates one infix input into the postfix text read by the stack evaluator.
// Returns the empty string when the text is not one complete input of the language, and also
// when it cannot be translated for want of memory (translateInfixDetailed tells the two apart).
//
// Calls are thread-safe, and what a translation takes of memory and of the caller's stack, how
// deep it nests and how it meets cancellation are as vantrel::translate promises in
// <vantrel/translation.h>: this layer adds nothing to either.
inline QString translateInfix(const QString &infix);

// The outcome of one translation, with the reason and place where a refused input stops.
struct InfixTranslation
{
    QString postfix;              // exactly what translateInfix returns
    bool nestedTooDeeply = false; // refused because its nesting outgrew the stack budget
    bool outOfMemory = false;     // refused because memory or a stack segment could not be had
    bool stopsAtEnd = false;      // refused input: it ended where more was expected
    // The place where a refused input stops, 1-based, in the raw input: its line, and its column
    // in characters (a surrogate pair is one). For input that ends where more was expected, this
    // is just past its last character that is not a space, tab or line break.
    qsizetype stopLine = 0;
    qsizetype stopColumn = 0;
    // Why it was refused, such as "expected ')' or an operator", and where it helps a second
    // place with its own words, such as the "(" left open ("to match this '('"); relatedLine is
    // 0 where there is none.
    QString reason;
    qsizetype relatedLine = 0;
    qsizetype relatedColumn = 0;
    QString related;
    // Since 2.1.0: the stable names of the reason and of the note ("unclosed-parenthesis",
    // "opened-here"), empty where there is none, and the stop place as an index into the input.
    QString code;
    QString relatedCode;
    qsizetype offset = 0;
    // Accepted input: how many warnings infixWarnings would give.
    qsizetype warningCount = 0;

    bool accepted() const { return !postfix.isEmpty(); }
};

// Translates like translateInfix and says why a refused input was refused. Never throws.
inline InfixTranslation translateInfixDetailed(const QString &infix);

// Since 2.1.0: something an accepted input holds that a person most likely mistyped.
struct InfixWarning
{
    QString code; // its stable name, such as "spaces-join-names"
    qsizetype line = 0;
    qsizetype column = 0;
    qsizetype offset = 0; // an index into the input
    QString message;
};

// The warnings about an accepted input, in the order of the text. Throws std::bad_alloc when
// there is no memory for the list.
inline QList<InfixWarning> infixWarnings(const QString &infix);

namespace vantrel::qt {

// The postfix text in a QString.
class QStringStorage final : public PostfixStorage
{
public:
    char16_t *resize(std::size_t size) override
    {
        // Qt 5 counts a string's characters in an int.
        if (size > std::size_t(std::numeric_limits<decltype(text.size())>::max()))
            throw std::bad_alloc();
        if (text.isNull())
            text = QString(decltype(text.size())(size), Qt::Uninitialized);
        else
            text.resize(decltype(text.size())(size));
        return reinterpret_cast<char16_t *>(text.data());
    }
    QString text;
};

inline std::u16string_view view(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

inline InfixTranslation infixTranslation(const StoredVerdict &verdict, QStringStorage &storage)
{
    InfixTranslation result;
    if (verdict.accepted)
        result.postfix = std::move(storage.text);
    result.nestedTooDeeply = verdict.nestedTooDeeply;
    result.outOfMemory = verdict.outOfMemory;
    result.stopsAtEnd = verdict.stopsAtEnd;
    result.stopLine = qsizetype(verdict.stopLine);
    result.stopColumn = qsizetype(verdict.stopColumn);
    result.reason = QString::fromUtf8(verdict.reason);
    result.relatedLine = qsizetype(verdict.relatedLine);
    result.relatedColumn = qsizetype(verdict.relatedColumn);
    result.related = QString::fromUtf8(verdict.related);
    return result;
}

} // namespace vantrel::qt

inline QString translateInfix(const QString &infix)
{
    vantrel::qt::QStringStorage storage;
    const vantrel::StoredVerdict verdict =
        vantrel::translate(vantrel::qt::view(infix), storage, vantrel::Place::NotWanted);
    return verdict.accepted ? std::move(storage.text) : QString();
}

inline InfixTranslation translateInfixDetailed(const QString &infix)
{
    vantrel::qt::QStringStorage storage;
    vantrel::Diagnosis diagnosis;
    const vantrel::StoredVerdict verdict =
        vantrel::translate(vantrel::qt::view(infix), storage, diagnosis);
    InfixTranslation result = vantrel::qt::infixTranslation(verdict, storage);
    if (diagnosis.code)
        result.code = QString::fromLatin1(diagnosis.code);
    if (diagnosis.relatedCode)
        result.relatedCode = QString::fromLatin1(diagnosis.relatedCode);
    result.offset = qsizetype(diagnosis.offset);
    result.warningCount = qsizetype(diagnosis.warningCount);
    return result;
}

inline QList<InfixWarning> infixWarnings(const QString &infix)
{
    QList<InfixWarning> warnings;
    struct Found
    {
        QList<InfixWarning> &warnings;
        bool outOfMemory = false;
    } found{warnings};
    vantrel::findWarnings(
        vantrel::qt::view(infix),
        [](const vantrel::Warning &warning, void *context) {
            Found &to = *static_cast<Found *>(context);
            // Nothing is thrown through the library's frames.
            try {
                to.warnings.append({QString::fromLatin1(warning.code), qsizetype(warning.line),
                                    qsizetype(warning.column), qsizetype(warning.offset),
                                    QString::fromUtf8(warning.message)});
            } catch (const std::bad_alloc &) {
                to.outOfMemory = true;
            }
        },
        &found);
    if (found.outOfMemory)
        throw std::bad_alloc();
    return warnings;
}
