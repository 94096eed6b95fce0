#pragma once

#include <QString>

// Translates one infix input into the postfix text read by the stack evaluator.
// Returns the empty string when the text is not one complete input of the language.
QString translateInfix(const QString &infix);

// Whether the translator remembers the expressions it may read twice, by start position.
// Turning it off gives the same results more slowly; it exists so that tests and the fuzzer can
// compare both paths.
enum class Memoisation { On, Off };

// The outcome of one translation, with the place where a refused input stops.
struct InfixTranslation
{
    QString postfix;              // exactly what translateInfix returns
    bool nestedTooDeeply = false; // refused because its nesting outgrew the stack budget
    bool stopsAtEnd = false;      // refused input: it ended where more was expected
    int stopLine = 0;             // refused input: 1-based line of the raw input
    int stopColumn = 0;           // refused input: 1-based column (in characters) of that line

    bool accepted() const { return !postfix.isEmpty(); }
};

InfixTranslation translateInfixDetailed(const QString &infix,
                                        Memoisation memoisation = Memoisation::On);
