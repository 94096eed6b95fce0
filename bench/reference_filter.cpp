// The reference translator wrapped in the input and output handling of vantrel-translate when
// it reads a whole input: all of standard input as UTF-8, one output line. It is the yardstick
// for the filter's time and memory end to end, so it does no more than that: a refused input
// gives an empty line and exit status 1.
#include "referencetranslator.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace {

QByteArray readStandardInput()
{
    QByteArray data;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, static_cast<qsizetype>(count));
    return data;
}

} // namespace

int main()
{
    const QString postfix = referenceTranslateInfix(QString::fromUtf8(readStandardInput()));
    const QByteArray line = postfix.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("vantrel_reference_filter: cannot write the output\n", stderr);
        return 1;
    }
    return postfix.isEmpty() ? 1 : 0;
}
