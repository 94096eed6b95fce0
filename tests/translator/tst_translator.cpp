#include "nestings.h"
#include "reasoncases.h"
#include "stacks.h"
#include "testsupport.h"
#include "translateinfix_testing.h"
#include "translatorcases.h"

#include <QtTest>

#include <string>
#include <string_view>

using vantrel::testing::Memoisation;
using namespace vantrel::testsupport;

static QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void stopPosition_data();
    void stopPosition();
    void reasons_data();
    void reasons();
    void reasonsOfDeepInput();
    void warnings_data();
    void warnings();
    void noWarnings_data();
    void noWarnings();
    void nesting_data();
    void nesting();
    void nestingOnSmallStacks_data();
    void nestingOnSmallStacks();
    void nestingBeyondTheStackBudget();
    void nestedConditionsInLinearTime();
};

// Every table of the shared cases, which the oracles' test and the fuzzer's seeds read too.
void TestTranslator::cases_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    for (const translatorcases::Table &table : translatorcases::tables) {
        for (const translatorcases::Case &row : table)
            QTest::addRow("%s: %s", table.name, row.name)
                << fromUtf8(row.input) << fromUtf8(row.postfix);
    }
}

// Every row is checked twice: through translateInfix, and with remembering turned off, which
// must give the same text.
void TestTranslator::cases()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(translateInfix(input), expected);
    QCOMPARE(vantrel::testing::translateInfixDetailed(input, Memoisation::Off).postfix, expected);
}

void TestTranslator::stopPosition_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("atEnd"); // the input ended where more was expected

    QTest::newRow("second statement") << "a;b" << 1 << 2 << false;
    QTest::newRow("parenthesis after number") << "2(3)" << 1 << 2 << false;
    QTest::newRow("underscore") << "a_b" << 1 << 2 << false;
    QTest::newRow("split double star") << "2* *3" << 1 << 4 << false;
    QTest::newRow("conditional followed by operator")
        << "if(a<b)then(1)else(2)+1" << 1 << 22 << false;
    QTest::newRow("second line") << "x = 1;\ny = (2 +)\n" << 2 << 9 << false;
    QTest::newRow("after power spelled with stars") << "2**3)" << 1 << 5 << false;
    QTest::newRow("characters, not code units")
        << QString("a+") + QChar(0xd835) + QChar(0xdc65) + "+?" << 1 << 3 << false;
    QTest::newRow("after astral character")
        << QString("(") + QChar(0xd835) + QChar(0xdc65) + ")+b)" << 1 << 2 << false;
    // An unknown function's place is its name.
    QTest::newRow("unknown function") << "1+f(x)" << 1 << 3 << false;
    QTest::newRow("misspelled function") << "sqrx(1)" << 1 << 1 << false;
    QTest::newRow("empty argument") << "sqrt()" << 1 << 6 << false;

    // Input that ends early stops just past its last character that is not white space.
    QTest::newRow("dangling operator") << "1+" << 1 << 3 << true;
    QTest::newRow("unclosed parenthesis") << "(1+2" << 1 << 5 << true;
    QTest::newRow("trailing line breaks") << "(1+2\n\n" << 1 << 5 << true;
    QTest::newRow("trailing blanks and CR LF") << "x=1;\r\n  y=2+\t \r\n" << 2 << 7 << true;
    QTest::newRow("empty right side, then white space") << "a= \n" << 1 << 3 << true;
}

void TestTranslator::stopPosition()
{
    QFETCH(QString, input);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, atEnd);

    for (Memoisation memoisation : {Memoisation::On, Memoisation::Off}) {
        const InfixTranslation result =
            vantrel::testing::translateInfixDetailed(input, memoisation);
        QVERIFY(!result.accepted());
        QVERIFY(!result.nestedTooDeeply);
        QVERIFY(!result.outOfMemory);
        QCOMPARE(result.stopsAtEnd, atEnd);
        QCOMPARE(result.stopLine, qsizetype(line));
        QCOMPARE(result.stopColumn, qsizetype(column));
    }
}

void TestTranslator::reasons_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QPoint>("stop"); // line, column
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<QString>("related");
    QTest::addColumn<QPoint>("relatedPlace");
    for (const reasoncases::Case &row : reasoncases::mistakes) {
        QTest::newRow(row.name) << fromUtf8(row.input) << fromUtf8(row.code) << fromUtf8(row.reason)
                                << QPoint(row.stop.line, row.stop.column) << row.atEnd
                                << fromUtf8(row.related)
                                << QPoint(row.relatedPlace.line, row.relatedPlace.column);
    }
}

// The reason and its places, the same with remembering turned off; the postfix text of the
// accepted inputs shows that reasons change no answer. The reason's name, and its place as an
// index into the input, which lies on the line and column reported.
void TestTranslator::reasons()
{
    QFETCH(QString, input);
    QFETCH(QString, code);
    QFETCH(QString, reason);
    QFETCH(QPoint, stop);
    QFETCH(bool, atEnd);
    QFETCH(QString, related);
    QFETCH(QPoint, relatedPlace);

    for (Memoisation memoisation : {Memoisation::On, Memoisation::Off}) {
        const InfixTranslation result =
            vantrel::testing::translateInfixDetailed(input, memoisation);
        QVERIFY(!result.accepted());
        QCOMPARE(result.reason, reason);
        QCOMPARE(QPoint(int(result.stopLine), int(result.stopColumn)), stop);
        QCOMPARE(result.stopsAtEnd, atEnd);
        QCOMPARE(result.related, related);
        QCOMPARE(QPoint(int(result.relatedLine), int(result.relatedColumn)), relatedPlace);
    }
    const InfixTranslation named = translateInfixDetailed(input);
    QCOMPARE(named.code, code);
    QCOMPARE(named.reason, reason);
    QCOMPARE(named.relatedCode.isEmpty(), related.isEmpty());
    const QStringView before = QStringView(input).left(named.offset);
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    QCOMPARE(
        QPoint(
            int(before.count(u'\n') + 1),
            int(QStringView(input).mid(lineStart, named.offset - lineStart).toUcs4().size() + 1)),
        stop);
}

void TestTranslator::warnings_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("postfix");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QPoint>("place"); // line, column
    QTest::addColumn<int>("count");
    for (const reasoncases::Warned &row : reasoncases::warnings) {
        QTest::newRow(row.name) << fromUtf8(row.input) << fromUtf8(row.postfix)
                                << fromUtf8(row.code) << fromUtf8(row.message)
                                << QPoint(row.place.line, row.place.column) << row.count;
    }
}

// The first warning about an accepted input, with its name, words and place (its offset on the
// same line and column); the translation is that of the input without warnings.
void TestTranslator::warnings()
{
    QFETCH(QString, input);
    QFETCH(QString, postfix);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QPoint, place);
    QFETCH(int, count);

    QCOMPARE(translateInfix(input), postfix);
    const InfixTranslation detailed = translateInfixDetailed(input);
    QCOMPARE(detailed.postfix, postfix);
    QVERIFY(detailed.code.isEmpty());
    const QList<InfixWarning> found = infixWarnings(input);
    QCOMPARE(found.size(), count);
    QCOMPARE(detailed.warningCount, qsizetype(count));
    const InfixWarning &first = found.first();
    QCOMPARE(first.code, code);
    QCOMPARE(first.message, message);
    QCOMPARE(QPoint(int(first.line), int(first.column)), place);
    const QStringView before = QStringView(input).left(first.offset);
    QCOMPARE(int(before.count(u'\n') + 1), place.x());
    QCOMPARE(int(first.offset - (before.lastIndexOf(u'\n') + 1) + 1), place.y());
}

void TestTranslator::noWarnings_data()
{
    QTest::addColumn<QString>("input");
    for (std::string_view input : reasoncases::unwarned)
        QTest::newRow(std::string(input).c_str()) << fromUtf8(input);
}

void TestTranslator::noWarnings()
{
    QFETCH(QString, input);
    QVERIFY(!translateInfix(input).isEmpty());
    QCOMPARE(infixWarnings(input).size(), 0);
    QCOMPARE(translateInfixDetailed(input).warningCount, 0);
}

// Deep input keeps its own words, and an accepted one has none.
void TestTranslator::reasonsOfDeepInput()
{
    const int levels = 4000000;
    const InfixTranslation deep =
        translateInfixDetailed(QString("(").repeated(levels) + "1" + QString(")").repeated(levels));
    QCOMPARE(deep.reason, QStringLiteral("nested too deeply"));
    QCOMPARE(deep.relatedLine, 0);
    const InfixTranslation accepted = translateInfixDetailed(QStringLiteral("(1+2)*3"));
    QVERIFY(accepted.accepted());
    QCOMPARE(accepted.reason, QString());
}

using nestings::Nesting;

static void addNestingRows()
{
    QTest::addColumn<int>("nesting");
    for (int i = 0; i < int(std::size(nestings::forms)); ++i)
        QTest::newRow(nestings::forms[i].name) << i;
}

void TestTranslator::nesting_data()
{
    addNestingRows();
}

// Nesting is limited by memory alone: a million levels translate on the main thread.
void TestTranslator::nesting()
{
    QFETCH(int, nesting);
    const Nesting &form = nestings::forms[nesting];
    QCOMPARE(translateInfix(nestedInput(form, 1)), nestedOutput(form, 1));
    QCOMPARE(translateInfix(nestedInput(form, 3)), nestedOutput(form, 3));
    const int levels = deepest(form.levels);
    const QString postfix = translateInfix(nestedInput(form, levels));
    const QString expected = nestedOutput(form, levels);
    // Compared without QCOMPARE, which would print megabytes on a mismatch.
    QVERIFY2(postfix == expected, qPrintable(QString("%1 levels: %2 characters, expected %3")
                                                 .arg(levels)
                                                 .arg(postfix.size())
                                                 .arg(expected.size())));
}

void TestTranslator::nestingOnSmallStacks_data()
{
    QTest::addColumn<int>("stackTaken");
    QTest::newRow("whole 256 KiB stack") << 0;
    QTest::newRow("64 KiB of the stack left") << int(stackScale * 192 * 1024);
}

// The translation continues on stacks of its own, so the caller's stack does not matter: a
// thread with a 256 KiB stack, or with only 64 KiB of it left, translates every form as deep.
void TestTranslator::nestingOnSmallStacks()
{
    QFETCH(int, stackTaken);
    QStringList results;
    runOnThread(stackScale * 256 * 1024, [&] {
        withStackTaken(stackTaken, [&] {
            for (const Nesting &form : nestings::forms)
                results << translateInfix(nestedInput(form, deepest(form.levels)));
        });
    });
    QCOMPARE(results.size(), int(std::size(nestings::forms)));
    for (int i = 0; i < results.size(); ++i) {
        const Nesting &form = nestings::forms[i];
        QVERIFY2(results[i] == nestedOutput(form, deepest(form.levels)), form.name);
    }
}

// The stacks of one translation are limited to 1 GiB (2 GiB unoptimised): an input that needs more
// is refused as nested too deeply, at the construct that did not fit, and the memory taken stays
// within that.
void TestTranslator::nestingBeyondTheStackBudget()
{
    const int levels =
        4000000; // more than the budget at any cost per level above 270 bytes (540 unoptimised)
    const QString input = QString("(").repeated(levels) + "1" + QString(")").repeated(levels);
    const InfixTranslation result = translateInfixDetailed(input);
    QCOMPARE(result.postfix, QString());
    QVERIFY(result.nestedTooDeeply);
    QVERIFY(!result.stopsAtEnd);
    QCOMPARE(result.stopLine, 1);
    // Every level deep enough for the tests above fits.
    const int fits = deepLevels;
    QVERIFY2(result.stopColumn > fits && result.stopColumn <= levels,
             qPrintable(QString::number(result.stopColumn)));
    QCOMPARE(translateInfix(input), QString());
#if defined(Q_OS_LINUX) && !VANTREL_TEST_SANITIZED
    // The peak resident memory of this process, the earlier tests' included. (Under
    // AddressSanitizer its shadow memory would count too.)
    QFile status("/proc/self/status");
    QVERIFY(status.open(QIODevice::ReadOnly));
    QByteArray peak;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            peak = line;
    }
    const qint64 peakKiB = peak.mid(6).trimmed().split(' ').value(0).toLongLong();
#if defined(__OPTIMIZE__)
    constexpr qint64 stackBudgetKiB = 1024 * 1024;
#else
    // Unoptimised frames are about twice as large, and the budget is sized for them.
    constexpr qint64 stackBudgetKiB = 2 * 1024 * 1024;
#endif
    QVERIFY2(peakKiB > 0 && peakKiB < stackBudgetKiB + 512 * 1024, peak.constData());
#endif
}

// Nested conditionals as left sides of comparisons are parsed twice per level by the comparison
// and the parenthesised-condition alternatives; remembering makes each level cost the same, so
// this input of 40 levels finishes at once (it would take days if each level doubled the work).
void TestTranslator::nestedConditionsInLinearTime()
{
    QString condition = "a<b";
    for (int level = 0; level < 40; ++level)
        condition = "(if(" + condition + ")then(1)else(2)<c)";
    const QString postfix = translateInfix("if(" + condition + ")then(1)else(0)");
    QCOMPARE(postfix.count("IFTE"), 41);
    QVERIFY(postfix.startsWith(QString(42, u' ') + "%a %b < 1 2 IFTE %c < 1 2 IFTE"));
}

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
