// Runs one table of texts through the dialog and through the vantrel-translate filter: for the
// same text both must give the same postfix text.
#include "dlgvantrel.h"
#include "testsupport.h"
#include <vantrel/translateinfix.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using vantrel::testsupport::Run;
using vantrel::testsupport::runFilter;

class TestCliDialog : public QObject
{
    Q_OBJECT

private slots:
    void sameAsDialog_data();
    void sameAsDialog();
};

// A text that begins with U+FEFF is left out: the filter drops a byte-order mark at the start of
// its input on purpose, while the box keeps the character.
void TestCliDialog::sameAsDialog_data()
{
    QTest::addColumn<QString>("text");

    const auto row = [](const char *name, const QString &text) { QTest::newRow(name) << text; };
    row("plain", QStringLiteral("1+2*3"));
    row("empty", QString());
    row("refused", QStringLiteral("2(3)"));
    row("no-break spaces", QStringLiteral("1\u00a0+\u00a02"));
    row("narrow no-break and ideographic spaces stay", QStringLiteral("1\u202f+\u30002"));
    row("line feeds", QStringLiteral("3 + 4\n* 5\n"));
    row("carriage return and line feed", QStringLiteral("3 + 4\r\n* 5\r\n"));
    row("lone carriage returns", QStringLiteral("3 + 4\r* 5\r"));
    row("line feed then carriage return", QStringLiteral("3 + 4\n\r* 5"));
    row("line separator", QStringLiteral("a\u2028+b"));
    row("paragraph separator", QStringLiteral("a+\u2029b"));
    row("frame marks", QStringLiteral("a\ufdd0+\ufdd1b"));
    row("only line breaks", QStringLiteral("\r\n\u2028\r\r\n\u2029"));
    row("statements across the box's line breaks",
        QStringLiteral("x[0,10];\ry=sqrt(x)\u2029;\u00a0if(y>2)then(y)else(-y)"));
    row("refused on a later line", QStringLiteral("1+2\r\n3+\u2028(4"));
    row("tab stays", QStringLiteral("1\t+2"));
    row("vertical tab and form feed stay", QStringLiteral("1\v+\f2"));
    row("zero-width space stays", QStringLiteral("1\u200b+2"));
    row("byte-order mark inside stays", QStringLiteral("1+\ufeff2"));
    row("NUL stays", QString::fromLatin1("1\0+2", 4));
    row("non-ASCII letter", QStringLiteral("\u00e9+1"));
    row("character outside the BMP", QStringLiteral("1+\U0001D465"));
}

void TestCliDialog::sameAsDialog()
{
    QFETCH(QString, text);

    DlgVantrel dlg;
    auto *infix = dlg.findChild<QTextEdit *>(QStringLiteral("teInfix"));
    auto *postfix = dlg.findChild<QTextEdit *>(QStringLiteral("tePostfix"));
    auto *translate = dlg.findChild<QPushButton *>(QStringLiteral("pbTranslate"));
    QVERIFY(infix && postfix && translate);
    QGuiApplication::clipboard()->setText(text);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    infix->paste();
    QTest::mouseClick(translate, Qt::LeftButton);
    const QString dialogAnswer = postfix->toPlainText();

    // With --whole, the whole text is one input of the filter.
    const Run whole = runFilter({QStringLiteral("--whole")}, text.toUtf8());
    QCOMPARE(QString::fromUtf8(whole.out), dialogAnswer + u'\n');
    QCOMPARE(whole.exitCode, dialogAnswer.isEmpty() ? 1 : 0);

    // By default, the filter's lines are the box's lines; the text after the last line break is
    // an input only when it is not empty.
    QStringList boxLines = infix->toPlainText().split(u'\n');
    if (boxLines.last().isEmpty())
        boxLines.removeLast();
    QString expected;
    bool allTranslated = true;
    for (const QString &line : boxLines) {
        const QString answer = translateInfix(line);
        allTranslated = allTranslated && !answer.isEmpty();
        expected += answer + u'\n';
    }
    const Run lines = runFilter({}, text.toUtf8());
    QCOMPARE(QString::fromUtf8(lines.out), expected);
    QCOMPARE(lines.exitCode, allTranslated ? 0 : 1);
}

QTEST_MAIN(TestCliDialog)
#include "tst_cli_dialog.moc"
