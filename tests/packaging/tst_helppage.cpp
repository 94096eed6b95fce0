// Checks the help page: every example it shows must be exactly what the translator writes,
// and the page must stand on its own without scripts or outside resources.
#include <vantrel/translateinfix.h>

#include <array>

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct MarkedCode
{
    QStringList classes;
    QString text;
    qint64 line;
};

struct PageContents
{
    QString error; // empty when the page was read and parsed completely
    QString raw;
    QList<MarkedCode> codes; // <code> elements of class infix or postfix, in page order
    QSet<QString> ids;
    QStringList hrefs;
    QStringList forbidden; // elements and attributes that would load or run something
    QString style;
};

// The page is written as well-formed XHTML so that an XML reader can take it apart; the
// reader also decodes the character references, which is what a browser shows.
PageContents readPage()
{
    PageContents page;
    QFile file(QStringLiteral(VANTREL_HELP_PAGE));
    if (!file.open(QIODevice::ReadOnly)) {
        page.error = QStringLiteral("cannot open ") + file.fileName();
        return page;
    }
    const QByteArray bytes = file.readAll();
    page.raw = QString::fromUtf8(bytes);

    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QString element = xml.name().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.hasAttribute(QStringLiteral("id")))
            page.ids.insert(attributes.value(QStringLiteral("id")).toString());
        if (attributes.hasAttribute(QStringLiteral("href")))
            page.hrefs.append(attributes.value(QStringLiteral("href")).toString());
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QString name = attribute.name().toString();
            if (name == QLatin1String("src") || name.startsWith(QLatin1String("on")))
                page.forbidden.append(element + QLatin1Char('@') + name);
        }
        if (element == QLatin1String("script") || element == QLatin1String("link") ||
            element == QLatin1String("iframe") || element == QLatin1String("object") ||
            element == QLatin1String("embed") || element == QLatin1String("img"))
            page.forbidden.append(element);
        if (element == QLatin1String("style")) {
            page.style += xml.readElementText();
            continue;
        }
        if (element != QLatin1String("code"))
            continue;
        const QStringList classes = attributes.value(QStringLiteral("class"))
                                        .toString()
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!classes.contains(QLatin1String("infix")) &&
            !classes.contains(QLatin1String("postfix")))
            continue;
        const qint64 line = xml.lineNumber();
        // Anything but text inside an example would be lost from it, so it is an error.
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        page.codes.append({classes, text, line});
    }
    if (xml.hasError())
        page.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return page;
}

} // namespace

class TestHelpPage : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void standsOnItsOwn();
    void showsEverySpaceOfTheExamples();
};

// One row per example on the page. A page the extractor cannot read gives a single row that
// fails with the reason, so that a broken page or extractor can never pass with no rows.
void TestHelpPage::examples_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("problem");

    const auto problem = [](const QString &reason) {
        QTest::newRow("reading the examples") << QString() << QString() << reason;
    };
    const PageContents page = readPage();
    if (!page.error.isEmpty())
        return problem(page.error);

    // Every marked element must be seen by the reader: a class attribute written in some
    // other way would otherwise drop its example without a word.
    static const QRegularExpression marked(
        QStringLiteral(R"(<code\s+class\s*=\s*["'][^"']*\b(infix|postfix)\b)"));
    if (page.codes.size() != page.raw.count(marked))
        return problem(QStringLiteral("the reader saw %1 of the %2 marked examples")
                           .arg(page.codes.size())
                           .arg(page.raw.count(marked)));

    QList<std::array<QString, 3>> rows; // name, input, expected
    int pairs = 0;
    int refused = 0;
    for (qsizetype i = 0; i < page.codes.size(); ++i) {
        const MarkedCode &code = page.codes[i];
        const QString where = QStringLiteral("line %1").arg(code.line);
        if (code.classes.contains(QLatin1String("postfix")))
            return problem(where + QStringLiteral(": postfix text without an infix example"));
        if (code.classes.contains(QLatin1String("refused"))) {
            rows.append({where + QStringLiteral(", refused: ") + code.text, code.text, QString()});
            ++refused;
            continue;
        }
        if (i + 1 == page.codes.size() ||
            !page.codes[i + 1].classes.contains(QLatin1String("postfix")))
            return problem(where + QStringLiteral(": infix example without its postfix text"));
        rows.append({where + QStringLiteral(": ") + code.text, code.text, page.codes[i + 1].text});
        ++pairs;
        ++i;
    }
    if (pairs == 0)
        return problem(QStringLiteral("no infix/postfix example pair found on the page"));
    if (refused == 0)
        return problem(QStringLiteral("no refused example found on the page"));
    for (const auto &row : rows)
        QTest::newRow(row[0].toUtf8().constData()) << row[1] << row[2] << QString();
}

void TestHelpPage::examples()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(translateInfix(input), expected);
}

void TestHelpPage::standsOnItsOwn()
{
    const PageContents page = readPage();
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QVERIFY2(page.forbidden.isEmpty(), qPrintable(page.forbidden.join(QLatin1String(", "))));
    QVERIFY(!page.style.contains(QLatin1String("url(")));
    QVERIFY(!page.style.contains(QLatin1String("@import")));
    // Links stay on the page and lead to a place that exists.
    for (const QString &href : page.hrefs) {
        QVERIFY2(href.startsWith(QLatin1Char('#')), qPrintable(href));
        QVERIFY2(page.ids.contains(href.mid(1)), qPrintable(href));
    }
}

void TestHelpPage::showsEverySpaceOfTheExamples()
{
    // A browser collapses runs of spaces unless told otherwise, which would misstate the
    // postfix texts: they begin with a space and may hold two in a row.
    const PageContents page = readPage();
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    static const QRegularExpression rule(QStringLiteral(R"(([^{}]*)\{([^}]*)\})"));
    bool postfixKeepsSpaces = false;
    for (QRegularExpressionMatchIterator it = rule.globalMatch(page.style); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        static const QRegularExpression selector(QStringLiteral(R"(\bcode\.postfix\b)"));
        static const QRegularExpression pre(QStringLiteral(R"(white-space\s*:\s*pre\s*(;|$))"));
        if (match.captured(1).contains(selector) && match.captured(2).contains(pre))
            postfixKeepsSpaces = true;
    }
    QVERIFY(postfixKeepsSpaces);
}

QTEST_GUILESS_MAIN(TestHelpPage)
#include "tst_helppage.moc"
