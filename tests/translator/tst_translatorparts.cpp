// The translator's parts beneath the rules, where values can pass 2^31 and 2^32 for input of
// several gigabytes. The arithmetic is checked here at small scale, with values made to sit on
// those boundaries.

#include "expressionmemo.h"
#include "postfixoutput.h"

#include <QtTest>

#include <string>

using vantrel::internal::ExpressionMemo;
using vantrel::internal::PostfixOutput;

namespace {

class StringStorage final : public vantrel::PostfixStorage
{
public:
    char16_t *resize(std::size_t size) override
    {
        text.resize(size);
        return text.data();
    }
    std::u16string text;
};

QString toQString(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

class TestTranslatorParts : public QObject
{
    Q_OBJECT

private slots:
    void memoKeepsWhatItWasGiven_data();
    void memoKeepsWhatItWasGiven();
    void memoRemembersOnlyStartsAfterOpenings();
    void outputReusesOnlyIntactText();
};

void TestTranslatorParts::memoKeepsWhatItWasGiven_data()
{
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<quint64>("overwrites");

    QTest::newRow("small") << qint64(7) << qint64(3) << qint64(9) << quint64(2);
    QTest::newRow("largest narrow values")
        << qint64(0x7fffffff) << qint64(0xfffffff0) << qint64(0xffffffff) << quint64(0xffffffff);
    QTest::newRow("end past 2^31") << qint64(0x80000005) << qint64(3) << qint64(9) << quint64(2);
    QTest::newRow("output past 2^32")
        << qint64(7) << qint64(0xfffffff0) << qint64(0x100000008) << quint64(2);
    QTest::newRow("overwrites past 2^32")
        << qint64(7) << qint64(3) << qint64(9) << quint64(0x100000001);
}

// Each value comes back as it was stored, whether it fits the narrow entry or not, and a slot
// that goes back to narrow values forgets the wide ones.
void TestTranslatorParts::memoKeepsWhatItWasGiven()
{
    QFETCH(qint64, end);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(quint64, overwrites);

    const char16_t input[] = u"(a)+(b)";
    ExpressionMemo memo(input, 7, true);
    ExpressionMemo::Slot slot;
    QVERIFY(memo.find(5, slot));
    QVERIFY(!slot.parsed());
    slot.remember({end, {from, to, overwrites}});
    QVERIFY(slot.parsed());
    ExpressionMemo::Slot again;
    QVERIFY(memo.find(5, again));
    const ExpressionMemo::Known known = again.known();
    QCOMPARE(qint64(known.end), end);
    QCOMPARE(qint64(known.text.from), from);
    QCOMPARE(qint64(known.text.to), to);
    QCOMPARE(known.text.overwritesThen, overwrites);
    // The other start is untouched.
    ExpressionMemo::Slot other;
    QVERIFY(memo.find(1, other));
    QVERIFY(!other.parsed());

    slot.remember({6, {1, 2, 3}});
    const ExpressionMemo::Known narrow = again.known();
    QCOMPARE(qint64(narrow.end), qint64(6));
    QCOMPARE(qint64(narrow.text.to), qint64(2));
    slot.rememberNotAnExpression();
    QVERIFY(again.notAnExpression());
}

void TestTranslatorParts::memoRemembersOnlyStartsAfterOpenings()
{
    // Openings in the first, second and third word of the index.
    QString text = QString("x").repeated(200);
    text[0] = u'(';
    text[63] = u'(';
    text[150] = u'(';
    ExpressionMemo memo(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), true);
    QList<int> starts;
    QList<ExpressionMemo::Slot> found;
    for (int i = 0; i <= text.size(); ++i) {
        ExpressionMemo::Slot slot;
        if (memo.find(i, slot)) {
            starts << i;
            found << slot;
        }
    }
    QCOMPARE(starts, QList<int>({1, 64, 151}));
    // Each start has a slot of its own.
    found[1].rememberNotAnExpression();
    QVERIFY(!found[0].notAnExpression());
    QVERIFY(found[1].notAnExpression());
    QVERIFY(!found[2].notAnExpression());

    ExpressionMemo disabled(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), false);
    ExpressionMemo::Slot none;
    QVERIFY(!disabled.find(1, none));
}

// Text cut off comes back while nothing has been written over it, and only then.
void TestTranslatorParts::outputReusesOnlyIntactText()
{
    StringStorage storage;
    PostfixOutput output(storage, 4);
    output.append(u"ab");
    PostfixOutput::Receipt ab = output.receiptSince(0);
    output.cutBack(0);
    QVERIFY(output.reuse(ab)); // taken back in place
    QCOMPARE(ab.from, std::ptrdiff_t(0));
    QCOMPARE(ab.to, std::ptrdiff_t(2));

    output.append(u"cdefgh"); // grows past the first capacity, keeping what was cut off
    PostfixOutput::Receipt cdefgh = output.receiptSince(2);
    output.cutBack(2);
    output.append(u'x'); // written over the "c"
    QVERIFY(!output.reuse(cdefgh));

    // A write above "ab" leaves it intact.
    output.cutBack(0);
    QVERIFY(output.reuse(ab));
    output.append(u'z');
    QCOMPARE(output.size(), std::ptrdiff_t(3));

    output.cutBack(0);
    output.append(u'y'); // written over the "a"
    QVERIFY(!output.reuse(ab));
    output.finish();
    QCOMPARE(toQString(storage.text), QString("y"));

    // Text that stands higher up is moved down to the end.
    StringStorage movedStorage;
    PostfixOutput moved(movedStorage, 4);
    moved.append(u'p');
    moved.append(u"ab");
    PostfixOutput::Receipt high = moved.receiptSince(1);
    moved.cutBack(0);
    QVERIFY(moved.reuse(high));
    QCOMPARE(high.from, std::ptrdiff_t(0));
    moved.finish();
    QCOMPARE(toQString(movedStorage.text), QString("ab"));
}

QTEST_APPLESS_MAIN(TestTranslatorParts)
#include "tst_translatorparts.moc"
