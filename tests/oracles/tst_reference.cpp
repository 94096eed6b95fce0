#include "benchinputs.h"
#include "plaintranslator.h"
#include "referencetranslator.h"
#include "translatorcases.h"
#include <vantrel/translateinfix.h>

#include <QtTest>

#include <random>
#include <string_view>

// The benchmarks compare the translator with the reference translator, which is worth nothing
// unless the two write exactly the same text on arithmetic. These tests hold the reference to
// that: on the translator's table of cases, on the benchmark families, and on random
// expressions. They also hold the plain translator, the fuzzer's check, to the table of cases.

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Random arithmetic in the reference's language, with white space, both power spellings and,
// now and then, a character out of place, so that refused inputs are compared too.
class ExpressionGenerator
{
public:
    explicit ExpressionGenerator(unsigned seed) : m_random(seed) {}

    QString next()
    {
        QString text = sum(0);
        if (chance(8)) {
            const QString stray = QStringLiteral("()+-*/^,.eEdD%#x1 ");
            const qsizetype at = pick(int(text.size()) + 1);
            if (chance(2) && at < text.size())
                text.remove(at, 1);
            else
                text.insert(at, stray[pick(int(stray.size()))]);
        }
        return text;
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    QString space() { return chance(6) ? QStringLiteral(" ") : QString(); }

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
        static const char *const signs[] = {"", "", "", "-", "+"};
        static const char *const functions[] = {
            "sqrt",   "ln",     "exp", "sin", "cos",   "tan",  "cot", "arcsin", "arccos",
            "arctan", "arccot", "int", "abs", "floor", "ceil", "log", "min",    "max"};
        const QString sign = signs[pick(5)];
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

class TestReference : public QObject
{
    Q_OBJECT

private slots:
    void knownResults_data();
    void knownResults();
    void plainTranslator_data();
    void plainTranslator();
    void benchmarkFamilies_data();
    void benchmarkFamilies();
    void randomExpressions_data();
    void randomExpressions();
    void deepNesting_data();
    void deepNesting();
};

// Every case of the translator's tables, and whether the reference covers it.
static void addCaseRows()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("postfix");
    QTest::addColumn<bool>("covered");

    for (const translatorcases::Table &table : translatorcases::tables) {
        for (const translatorcases::Case &row : table) {
            QTest::addRow("%s: %s", table.name, row.name)
                << fromUtf8(row.input) << fromUtf8(row.postfix)
                << (row.reference == translatorcases::Covered);
        }
    }
}

void TestReference::knownResults_data()
{
    addCaseRows();
}

void TestReference::knownResults()
{
    QFETCH(QString, input);
    QFETCH(QString, postfix);
    QFETCH(bool, covered);
    if (covered) {
        QCOMPARE(referenceTranslateInfix(input), postfix);
    } else {
        // A case outside arithmetic is one the translator accepts; the reference refuses it.
        QVERIFY(!postfix.isEmpty());
        QCOMPARE(referenceTranslateInfix(input), QString());
    }
}

void TestReference::plainTranslator_data()
{
    addCaseRows();
}

// The fuzzer's check reads the whole language, so it must give every case's result. It runs
// nowhere else but in the fuzzing build, which is why it is held to the table here.
void TestReference::plainTranslator()
{
    QFETCH(QString, input);
    QFETCH(QString, postfix);
    QCOMPARE(plainTranslation(input), postfix);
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
    if (reference != expected) {
        int at = 0;
        while (at < reference.size() && at < expected.size() && reference[at] == expected[at])
            ++at;
        QCOMPARE(reference.mid(std::max(0, at - 20), 60), expected.mid(std::max(0, at - 20), 60));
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
        accepted += !expected.isEmpty();
    }
    // Most expressions are whole, so that the output itself is compared and not only refusals.
    QVERIFY(accepted > 500);
}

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

QTEST_APPLESS_MAIN(TestReference)
#include "tst_reference.moc"
