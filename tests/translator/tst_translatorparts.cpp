// The translator's parts beneath the rules, where values can pass 2^31 and 2^32 for input of
// several gigabytes. The arithmetic is checked here at small scale, with values made to sit on
// those boundaries.

#include "expressionmemo.h"
#include "postfixoutput.h"
#include "workingmemory.h"

#include <QtTest>

#include <algorithm>
#include <string>
#include <thread>

using vantrel::internal::ExpressionMemo;
using vantrel::internal::PostfixOutput;
using vantrel::internal::WorkingMemory;

namespace {

// A memo over a text with the given number of openings, in working memory of its own.
struct MemoUnderTest
{
    MemoUnderTest(const char16_t *text, std::ptrdiff_t length, std::size_t openings)
        : memory(ExpressionMemo::room(std::size_t(length), openings)),
          memo(text, length, &memory, openings)
    {
    }
    WorkingMemory memory;
    ExpressionMemo memo;
};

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
    void threadKeepsOneSmallBlock_data();
    void threadKeepsOneSmallBlock();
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
    MemoUnderTest underTest(input, 7, 2);
    ExpressionMemo &memo = underTest.memo;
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
    MemoUnderTest underTest(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), 3);
    ExpressionMemo &memo = underTest.memo;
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

    ExpressionMemo disabled(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), nullptr,
                            3);
    ExpressionMemo::Slot none;
    QVERIFY(!disabled.find(1, none));
}

// Text cut off comes back while nothing has been written over it, and only then.
void TestTranslatorParts::outputReusesOnlyIntactText()
{
    StringStorage storage;
    PostfixOutput output(storage, 4);
    output.append("ab");
    PostfixOutput::Receipt ab = output.receiptSince(0);
    output.cutBack(0);
    QVERIFY(output.reuse(ab)); // taken back in place
    QCOMPARE(ab.from, std::ptrdiff_t(0));
    QCOMPARE(ab.to, std::ptrdiff_t(2));

    output.append("cdefgh"); // grows past the first capacity, keeping what was cut off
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
    moved.append("ab");
    PostfixOutput::Receipt high = moved.receiptSince(1);
    moved.cutBack(0);
    QVERIFY(moved.reuse(high));
    QCOMPARE(high.from, std::ptrdiff_t(0));
    moved.finish();
    QCOMPARE(toQString(movedStorage.text), QString("ab"));
}

QTEST_APPLESS_MAIN(TestTranslatorParts)
#include "tst_translatorparts.moc"

void TestTranslatorParts::threadKeepsOneSmallBlock_data()
{
    QTest::addColumn<QList<qint64>>("calls"); // the sizes of the calls' blocks, in turn
    QTest::addColumn<qint64>("keptAfter");
    QTest::addColumn<bool>("lastReusesFirst");

    const qint64 most = qint64(WorkingMemory::keptPerThread);
    QTest::newRow("one call") << QList<qint64>{4096} << qint64(4096) << false;
    QTest::newRow("smaller after larger") << QList<qint64>{65536, 1024} << qint64(65536) << true;
    QTest::newRow("the same size") << QList<qint64>{4096, 4096} << qint64(4096) << true;
    QTest::newRow("larger after smaller") << QList<qint64>{1024, 65536} << qint64(65536) << false;
    QTest::newRow("the largest kept") << QList<qint64>{most, 16} << most << true;
    QTest::newRow("past the largest kept") << QList<qint64>{most + 16} << qint64(0) << false;
    QTest::newRow("past it, after a small one")
        << QList<qint64>{1024, most + 16, 512} << qint64(1024) << true;
}

// A thread keeps the block of its last call when it is at most keptPerThread, and no other, and
// a call takes it when it is large enough; a call made while another holds the block takes one
// of its own.
void TestTranslatorParts::threadKeepsOneSmallBlock()
{
    QFETCH(QList<qint64>, calls);
    QFETCH(qint64, keptAfter);
    QFETCH(bool, lastReusesFirst);

    // On a thread of its own, which starts with nothing kept.
    std::size_t kept = 0;
    bool reused = false, innerApart = false;
    std::thread([&] {
        const char *firstBlock = nullptr;
        for (qint64 size : std::as_const(calls)) {
            WorkingMemory memory{std::size_t(size)};
            const char *const block = memory.take<char>(16);
            // Writable to its end.
            std::fill_n(memory.take<char>(std::size_t(size) - 16), size - 16, 'x');
            if (!firstBlock)
                firstBlock = block;
            reused = block == firstBlock;
        }
        kept = WorkingMemory::keptBytes();
        WorkingMemory outer{16};
        WorkingMemory inner{16};
        innerApart = inner.take<char>(16) != outer.take<char>(16);
    }).join();
    QCOMPARE(qint64(kept), keptAfter);
    if (calls.size() > 1)
        QCOMPARE(reused, lastReusesFirst);
    QVERIFY(innerApart);
}
