// Prints the translation of each argument, and for a refused one where it stops, so that the
// installed header and library are checked through both of their functions.
#include <cstdio>

#include <QString>
#include <vantrel/translateinfix.h>

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QString input = QString::fromUtf8(argv[i]);
        const InfixTranslation detailed = translateInfixDetailed(input);
        if (detailed.accepted())
            std::printf("[%s]\n", translateInfix(input).toUtf8().constData());
        else
            std::printf("refused at %lld:%lld\n", static_cast<long long>(detailed.stopLine),
                        static_cast<long long>(detailed.stopColumn));
    }
    return 0;
}
