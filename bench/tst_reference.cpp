/*
 * Runs two infix-to-postfix translators on the same inputs and compares their texts, with Qt Test
 * feeding each test from a table of rows. A refused input shows as an empty string, while an
 * accepted one begins with a space, so refusals and outputs go through the same comparison. Fixed
 * expectations come first, then the benchmark inputs, then expressions from a seeded generator
 * that builds sums of operands which may hold sums again. The last two tests cover where the
 * reference stands alone: constructs it must refuse although translateInfix accepts them, and
 * nesting a million levels deep.
 */
#include "benchinputs.h"
#include "referencetranslator.h"
#include "translateinfix.h"

#include <QtTest>

#include <random>

// The benchmarks compare the translator with the reference translator, which is worth nothing
// unless the two write exactly the same text on arithmetic. These tests hold the reference to
// that: on a table of known results, on the benchmark families, and on random expressions.

namespace {

// Random arithmetic in the reference's language, with white space, both power spellings and,
// now and then, a character out of place, so that refused inputs are compared too.
class ExpressionGenerator
{
public:
    // The seed alone fixes the sequence of draws for a given build. Another compiler or standard
    // library may make other expressions from it, because neither the distribution's algorithm nor
    // the evaluation order of the operands of + is laid down.
    explicit ExpressionGenerator(unsigned seed) : m_random(seed) {}

    // One text in eight gets a single character removed or inserted. The result may still be
    // valid: an inserted space is dropped by the translators and an inserted 1 can just lengthen a
    // number.
    QString next()
    {
        QString text = sum(0);
        if (chance(8)) {
            const QString stray = QStringLiteral("()+-*/^,.eEdD%#x1 ");
            // The position may be one past the last character, so that insertion can also append.
            // Nothing can be removed there, hence the test of at below: for "1+2" the positions
            // are 0 to 3, and 3 leads to an insertion.
            const qsizetype at = pick(int(text.size()) + 1);
            if (chance(2) && at < text.size())
                text.remove(at, 1);
            else
                text.insert(at, stray[pick(int(stray.size()))]);
        }
        return text;
    }

private:
    // Both ends of the distribution are included, so pick(4) gives 0 to 3. The count must be at
    // least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    QString space() { return chance(6) ? QStringLiteral(" ") : QString(); }

    // Joins one to four operands at the same depth. Operators are always separated by an operand,
    // so the only "**" made here is the power spelling.
    QString sum(int depth)
    {
        static const char *const operators[] = {"+", "-", "*", "/", "^", "**"};
        QString text = operand(depth);
        const int count = pick(4);
        for (int i = 0; i < count; ++i)
            text += space() + operators[pick(6)] + space() + operand(depth);
        return text;
    }

    QString operand(int depth)
    {
        // The repeated blanks are weights: three operands in five have no sign, and none has more
        // than one, since a second sign is refused.
        static const char *const signs[] = {"", "", "", "-", "+"};
        static const char *const functions[] = {
            "sqrt",   "ln",     "exp", "sin", "cos",   "tan",  "cot", "arcsin", "arccos",
            "arctan", "arccot", "int", "abs", "floor", "ceil", "log", "min",    "max"};
        const QString sign = signs[pick(5)];
        // From depth 5 on only numbers and names are made, which ends the recursion between sum
        // and operand. Above that, 3 and 4 both reach the default case, so calls are twice as
        // likely as parentheses.
        const int kind = depth >= 5 ? pick(2) : pick(5);
        switch (kind) {
        case 0:
            return sign + number();
        case 1:
            return sign + name();
        case 2:
            return sign + '(' + sum(depth + 1) + ')';
        default: {
            const QString function = functions[pick(int(std::size(functions)))];
            QString call = sign + function + space() + '(' + sum(depth + 1);
            if (function == "min" || function == "max")
                call += ',' + sum(depth + 1);
            return call + ')';
        }
        }
    }

    // Dots are drawn like digits, so odd forms such as "1..2" or "." occur; the reference copies
    // them as they stand. A quarter of the numbers get an exponent, and two thirds of those a
    // sign, as in "3.D+7".
    QString number()
    {
        static const QString mantissa = QStringLiteral("0123456789.");
        static const QString exponent = QStringLiteral("eEdD");
        QString text;
        for (int i = pick(4) + 1; i > 0; --i)
            text += mantissa[pick(int(mantissa.size()))];
        if (chance(4)) {
            text += exponent[pick(4)];
            if (!chance(3))
                text += chance(2) ? '-' : '+';
            text += QString::number(pick(100));
        }
        return text;
    }

    // One to three characters. "%" and "#" can only come first, because later in a name they are
    // refused. No parenthesis ever follows directly, so a name is not taken for a call.
    QString name()
    {
        static const QString first = QStringLiteral("abcxyzXYsE%#");
        static const QString rest = QStringLiteral("abcxyz019");
        QString text(1, first[pick(int(first.size()))]);
        for (int i = pick(3); i > 0; --i)
            text += rest[pick(int(rest.size()))];
        return text;
    }

    std::mt19937 m_random;
};

} // namespace

// Qt Test runs a slot ending in _data to fill the table, then the slot without that ending once
// for each row. The names must therefore stay paired.
class TestReference : public QObject
{
    Q_OBJECT

private slots:
    void knownResults_data();
    void knownResults();
    void benchmarkFamilies_data();
    void benchmarkFamilies();
    void randomExpressions_data();
    void randomExpressions();
    void outsideArithmetic_data();
    void outsideArithmetic();
    void deepNesting_data();
    void deepNesting();
};

// In the expected texts each token follows one space and each call adds another where it opens.
// Empty input is accepted and gives a single space, unlike the empty string of a refusal.
void TestReference::knownResults_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty input") << ""
                                 << " ";
    QTest::newRow("only white space") << " \t\r\n"
                                      << " ";
    QTest::newRow("sum") << "1+2"
                         << " 1 2 +";
    QTest::newRow("precedence") << "a+b*c^d-e/f"
                                << " %a %b %c %d ** * + %e %f / -";
    QTest::newRow("parentheses") << "(1+2)*3"
                                 << " 1 2 + 3 *";
    QTest::newRow("left-associative power") << "2^3^4"
                                            << " 2 3 ** 4 **";
    QTest::newRow("double star") << "2 ** 3"
                                 << " 2 3 **";
    QTest::newRow("split double star") << "2* *3"
                                       << "";
    // Stars are paired from the left, so this becomes "2^*3", and the remaining star stands where
    // an operand is expected.
    QTest::newRow("triple star") << "2***3"
                                 << "";
    QTest::newRow("white space inside a number") << "1 2\n+\t3"
                                                 << " 12 3 +";
    QTest::newRow("negated name") << "-x"
                                  << " 0 %x -";
    QTest::newRow("negated parentheses") << "-(1+2)"
                                         << " 0 1 2 + -";
    QTest::newRow("plus sign") << "+5"
                               << " 5";
    // A sign binds to its operand before any operator: "0 2 -" is complete when the power is read,
    // so the value is (0-2)^2 = 4 and not -4.
    QTest::newRow("sign before power") << "-2^2"
                                       << " 0 2 - 2 **";
    QTest::newRow("sign after operator") << "3*-2"
                                         << " 3 0 2 - *";
    QTest::newRow("sign in exponent") << "a^-b"
                                      << " %a 0 %b - **";
    QTest::newRow("two signs") << "--a"
                               << "";
    QTest::newRow("lone sign") << "-"
                               << "";
    QTest::newRow("names") << "x1+Y2+#c+%d"
                           << " %x1 %Y2 + #c + %d +";
    QTest::newRow("lone %") << "%"
                            << " %";
    QTest::newRow("function name as a name") << "sqrt+e"
                                             << " %sqrt %e +";
    QTest::newRow("dot ends a name") << "a1.5"
                                     << "";
    QTest::newRow("% only first") << "a%b"
                                  << "";
    QTest::newRow("numbers") << "1.5e-3+2D+5*2.5E2"
                             << " 1.5e-3 2e+5 2.5e2 * +";
    QTest::newRow("exponent of exponent") << "1E2D3"
                                          << " 1e2e3";
    QTest::newRow("exponent without digits") << "1e"
                                             << " 1e";
    QTest::newRow("dots") << "1.2.3+.5+2.+."
                          << " 1.2.3 .5 + 2. + . +";
    QTest::newRow("name after number") << "1a"
                                       << "";
    QTest::newRow("exponent letter before call") << "2*e(1)"
                                                 << "";
    QTest::newRow("call") << "sqrt(2)"
                          << "  2 sqrt";
    QTest::newRow("log") << "ln(x)+log(y)"
                         << "  %x ln  %y ln 0.4342945 * +";
    // The comma writes the operators waiting in the first argument, so "3 4 +" is complete before
    // "5 6 *" begins.
    QTest::newRow("min and max") << "max(1,2)+min(3+4,5*6)"
                                 << "  1 2 max  3 4 + 5 6 * min +";
    QTest::newRow("nested calls") << "sin(cos(x))"
                                  << "   %x cos sin";
    QTest::newRow("negated call") << "-sqrt(x)"
                                  << " 0  %x sqrt -";
    QTest::newRow("call as power base") << "abs(x)^2"
                                        << "  %x abs 2 **";
    QTest::newRow("space before parenthesis") << "sqrt (4)"
                                              << "  4 sqrt";
    QTest::newRow("min of calls") << "min(sqrt(a),ceil(b))"
                                  << "   %a sqrt  %b ceil min";
    QTest::newRow("every function")
        << "sqrt(1)+ln(1)+exp(1)+sin(1)+cos(1)+tan(1)+cot(1)+arcsin(1)+arccos(1)+arctan(1)+"
           "arccot(1)+int(1)+abs(1)+floor(1)+ceil(1)"
        << "  1 sqrt  1 ln +  1 exp +  1 sin +  1 cos +  1 tan +  1 cot +  1 arcsin +  1 arccos "
           "+  1 arctan +  1 arccot +  1 int +  1 abs +  1 floor +  1 ceil +";
    QTest::newRow("unknown function") << "f(x)"
                                      << "";
    QTest::newRow("upper-case function") << "SQRT(4)"
                                         << "";
    QTest::newRow("too many arguments") << "sqrt(1,2)"
                                        << "";
    QTest::newRow("too few arguments") << "min(1)"
                                       << "";
    // After the first comma the call expects only its closing parenthesis, so the second comma is
    // refused.
    QTest::newRow("three arguments") << "max(1,2,3)"
                                     << "";
    QTest::newRow("empty argument") << "sqrt()"
                                    << "";
    QTest::newRow("call followed by parenthesis") << "sqrt(x)(1)"
                                                  << "";
    QTest::newRow("dangling operator") << "1+"
                                       << "";
    QTest::newRow("unclosed parenthesis") << "(1+2"
                                          << "";
    QTest::newRow("stray closing parenthesis") << "1)"
                                               << "";
    QTest::newRow("comma outside a call") << "(1,2)"
                                          << "";
    QTest::newRow("empty parentheses") << "-()"
                                       << "";
    // Joined from pieces because a C string would end at the NUL.
    QTest::newRow("NUL inside") << QString("1+") + QChar(0) + "2"
                                << "";
}

// Both translators must give the known text.
void TestReference::knownResults()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(translateInfix(input), expected);
    // A refusal returns a null string, which QString compares as equal to "".
    QCOMPARE(referenceTranslateInfix(input), expected);
}

void TestReference::benchmarkFamilies_data()
{
    QTest::addColumn<QString>("input");

    for (const bench::Family &family : bench::families()) {
        if (!family.arithmeticOnly)
            continue;
        for (int bytes : {bench::kilobyte, 64 * bench::kilobyte, bench::megabyte})
            QTest::addRow("%s %d bytes", family.name, bytes) << family.build(bytes);
    }
}

// The inputs the benchmarks compare on. A family the translator refuses (too deeply nested for
// it) is skipped and says so, since there is nothing to compare.
void TestReference::benchmarkFamilies()
{
    QFETCH(QString, input);
    const QString expected = translateInfix(input);
    if (expected.isEmpty())
        QSKIP("translateInfix refuses this input");
    const QString reference = referenceTranslateInfix(input);
    // On a difference, a window of 60 characters from 20 before the first mismatch is compared
    // instead of the whole text, so the failure message shows the spot. If the texts first differ
    // at 5000, it starts at 4980.
    if (reference != expected) {
        qsizetype at = 0;
        while (at < reference.size() && at < expected.size() && reference[at] == expected[at])
            ++at;
        QCOMPARE(reference.mid(std::max<qsizetype>(0, at - 20), 60),
                 expected.mid(std::max<qsizetype>(0, at - 20), 60));
    }
}

void TestReference::randomExpressions_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestReference::randomExpressions()
{
    QFETCH(unsigned, seed);
    ExpressionGenerator generator(seed);
    int accepted = 0;
    for (int i = 0; i < 1000; ++i) {
        const QString input = generator.next();
        const QString expected = translateInfix(input);
        QVERIFY2(referenceTranslateInfix(input) == expected, qPrintable("input: " + input));
        // About seven in eight expressions are left unaltered, some 875 of 1000, so the limit
        // below leaves ample room.
        accepted += !expected.isEmpty();
    }
    // Most expressions are whole, so that the output itself is compared and not only refusals.
    QVERIFY(accepted > 500);
}

// The reference stops at "=" and "[" because neither is an operator, and takes "if(" for a call of
// an unknown function.
void TestReference::outsideArithmetic_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("assignment") << "a=1;a";
    QTest::newRow("range") << "x[0,1];x";
    QTest::newRow("conditional") << "if(a<b)then(1)else(2)";
    QTest::newRow("conditional in parentheses") << "1+(if(a<b)then(1)else(2))";
}

// The translator accepts these; the reference does not read them and must say so.
void TestReference::outsideArithmetic()
{
    QFETCH(QString, input);
    // Checked first, so that a row malformed for both translators cannot pass.
    QVERIFY(!translateInfix(input).isEmpty());
    QCOMPARE(referenceTranslateInfix(input), QString());
}

// Plain parentheses leave no trace in the output, a negation writes " 0" on opening and " -" on
// closing, and a call writes a space and later its name. Two negations, "-(-(1))", give " 0 0 1 -
// -". The last row lacks one closing parenthesis, so the stack is not empty at the end.
void TestReference::deepNesting_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const int levels = 1000000;
    QTest::newRow("parentheses") << QString(levels, u'(') + '1' + QString(levels, u')') << " 1";
    QTest::newRow("negations") << QStringLiteral("-(").repeated(levels) + '1' +
                                      QString(levels, u')')
                               << QStringLiteral(" 0").repeated(levels) + " 1" +
                                      QStringLiteral(" -").repeated(levels);
    QTest::newRow("calls") << QStringLiteral("abs(").repeated(levels) + 'x' + QString(levels, u')')
                           << QString(levels, u' ') + " %x" +
                                  QStringLiteral(" abs").repeated(levels);
    QTest::newRow("unclosed") << QString(levels, u'(') + '1' + QString(levels - 1, u')')
                              << QString();
}

// The reference keeps its own stack, so it reads any depth.
void TestReference::deepNesting()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(referenceTranslateInfix(input), expected);
}

// No application object is created, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestReference)
#include "tst_reference.moc"
