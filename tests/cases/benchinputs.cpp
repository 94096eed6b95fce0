/*
 * Builds the benchmark inputs from fixed pieces of text and a requested size, counted in
 * characters. Wide inputs repeat a piece as often as the size allows and deep ones nest one form;
 * the sized builders keep at least one copy or level, so a very small size can be exceeded.
 * families() pairs builders with names, allInputs() runs them at three sizes, and megabyteInputs()
 * filters that result. The two copy functions share one white space test and translate nothing.
 */
#include "benchinputs.h"

#include "nestings.h"

namespace bench {

namespace {

// Repeats a piece until one more would pass the size, then closes the input with the tail.
QString repeatUpTo(int bytes, const QString &piece, const QString &tail)
{
    // The tail is set aside before dividing: flatChain(1024) gets (1024 - 1) / 2 = 511 copies,
    // 1023 characters in all. The piece must not be empty.
    const qsizetype count = std::max<qsizetype>(1, (bytes - tail.size()) / piece.size());
    return piece.repeated(count) + tail;
}

const QString nestedConditionalPrefix = QStringLiteral("if(");
const QString nestedConditionalSuffix = QStringLiteral(")then(1)else(0)");

QString condition(int levels)
{
    QString text = QStringLiteral("a<b");
    // Wraps from the inside out, 22 characters a level, so condition(20) has 3 + 20 * 22 = 443.
    for (int level = 0; level < levels; ++level)
        text = "(if(" + text + ")then(1)else(2)<c)";
    return text;
}

// Joins copies of one condition with "|" up to about the given size of the whole input.
QString wideCondition(int bytes, const QString &condition)
{
    const QString frame = nestedConditionalPrefix + nestedConditionalSuffix;
    const QString piece = condition + '|';
    const qsizetype count = std::max<qsizetype>(1, (bytes - frame.size()) / piece.size());
    QString text = piece.repeated(count);
    // Drops the last "|", which would leave the condition waiting for another operand.
    text.chop(1);
    return nestedConditionalPrefix + text + nestedConditionalSuffix;
}

// Narrower than QChar::isSpace(): a form feed or a no-break space stays, because the translator
// refuses those instead of removing them.
bool isRemovedWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

QString sizeName(int bytes)
{
    return bytes >= megabyte ? QString::number(bytes / megabyte) + "MB"
                             : QString::number(bytes / kilobyte) + "KB";
}

} // namespace

QString arithmetic(int bytes)
{
    return repeatUpTo(bytes, QStringLiteral("(x1+2.5*sqrt(y2))/max(a,3)-b^2+"),
                      QStringLiteral("1"));
}

QString flatChain(int bytes)
{
    return repeatUpTo(bytes, QStringLiteral("1+"), QStringLiteral("1"));
}

QString statements(int bytes)
{
    QString text = QStringLiteral("a1=1;");
    int n = 1;
    // The 24 characters held back make room for the statement that ends the loop and for the
    // closing name; at 1 MB n has five digits, so these take 16 + 6.
    while (text.size() < bytes - 24) {
        ++n;
        text += QStringLiteral("a%1=a%2*2;").arg(n).arg(n - 1);
    }
    return text + 'a' + QString::number(n);
}

QString nestedConditional(int levels)
{
    return nestedConditionalPrefix + condition(levels) + nestedConditionalSuffix;
}

QString nestedConditionalWide(int bytes)
{
    return wideCondition(bytes, condition(20));
}

QString parenthesisedComparisons(int bytes)
{
    // 400 levels, about 800 bytes a copy.
    const int depth = 400;
    const QString comparison = QString(depth, u'(') + "a<b" + QString(depth, u')');
    return wideCondition(bytes, comparison);
}

QString negatedLeftSide(int bytes)
{
    const int depth = 200;
    const QString prefix = "if(" + QStringLiteral("-(").repeated(depth);
    const QString suffix = QString(depth, u')') + "<c)then(1)else(0)";
    // For 1024, a frame of 403 + 217 characters leaves 404 for the arithmetic. The floor of 64
    // applies below 684, where the result can exceed the size.
    const int big = std::max(64, bytes - int(prefix.size() + suffix.size()));
    return prefix + arithmetic(big) + suffix;
}

// The deep families are nested forms of the shared table, as deep as the size allows.
static QString nestedFormWithin(const char *name, int bytes)
{
    // The name must match the table exactly, or form() throws std::out_of_range. A negative size
    // would turn huge in the unsigned cast below.
    const nestings::Nesting &form = nestings::form(name);
    return QString::fromStdString(form.input(form.levelsWithin(std::size_t(bytes))));
}

QString nestedParentheses(int bytes)
{
    return nestedFormWithin("parentheses", bytes);
}

QString hornerPolynomial(int bytes)
{
    return nestedFormWithin("Horner polynomial", bytes);
}

QString piecewiseTable(int bytes)
{
    return nestedFormWithin("piecewise table", bytes);
}

namespace {

QString nestedConditionalOfSize(int bytes)
{
    if (bytes > kilobyte)
        return nestedConditionalWide(bytes);
    // About 1 KB of nesting; the wide form starts at 64 KB.
    int levels = 1;
    // With L levels the text has 21 + 22 * L characters, so 1024 gives 45 levels and 1011
    // characters.
    while (nestedConditional(levels + 1).size() <= bytes)
        ++levels;
    return nestedConditional(levels);
}

} // namespace

const std::vector<Family> &families()
{
    static const std::vector<Family> all = {
        {"arithmetic", arithmetic, true},
        {"flat_chain", flatChain, true},
        {"statements", statements, false},
        {"nested_conditional", nestedConditionalOfSize, false},
        {"parenthesised_comparisons", parenthesisedComparisons, false},
        {"negated_left_side", negatedLeftSide, false},
        {"nested_parentheses", nestedParentheses, true},
        {"horner_polynomial", hornerPolynomial, true},
        {"piecewise_table", piecewiseTable, false},
    };
    return all;
}

std::vector<Input> allInputs()
{
    std::vector<Input> inputs;
    for (int bytes : {kilobyte, 64 * kilobyte, megabyte}) {
        for (const Family &family : families()) {
            inputs.push_back({family.name, sizeName(bytes), family.build(bytes)});
            // Matches the name as text: renaming the family in the table would silently drop this
            // extra input.
            if (bytes == kilobyte && QLatin1String(family.name) == "nested_conditional") {
                inputs.push_back({family.name, "k" + QString::number(fixedNestedConditionalLevels),
                                  nestedConditional(fixedNestedConditionalLevels)});
            }
        }
    }
    return inputs;
}

std::vector<Input> megabyteInputs()
{
    std::vector<Input> inputs;
    // The reference is not const so that the text can be moved out of the temporary list.
    for (Input &input : allInputs()) {
        if (input.size == "1MB")
            inputs.push_back(std::move(input));
    }
    return inputs;
}

QString copyWithoutWhiteSpace(const QString &input)
{
    QString copy;
    copy.reserve(input.size());
    for (const QChar c : input) {
        if (!isRemovedWhiteSpace(c))
            copy.append(c);
    }
    return copy;
}

QString copyWithoutWhiteSpaceThroughPointer(const QString &input)
{
    QString copy(input.size(), Qt::Uninitialized);
    QChar *out = copy.data();
    for (const QChar c : input) {
        if (!isRemovedWhiteSpace(c))
            *out++ = c;
    }
    // The storage began uninitialized, so the part beyond the last character written must be cut
    // off.
    copy.truncate(out - copy.constData());
    return copy;
}

} // namespace bench
