// Prints the translation of each argument, and for a refused one where it stops, so that the
// installed header and library are checked through both of their functions; then the version the
// header declares.
#include <cstdio>

#include <QString>
#include <vantrel/translateinfix.h>

// Classes of their own with names the library might have used inside: a library that keeps its
// internals to itself links beside them.
struct StackRoom
{
    StackRoom();
    int room;
};
StackRoom::StackRoom() : room(1) {}

struct PostfixOutput
{
    explicit PostfixOutput(long long size);
    QString take();
    long long size;
};
PostfixOutput::PostfixOutput(long long initial) : size(initial) {}
QString PostfixOutput::take()
{
    return QString::number(size);
}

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
    const StackRoom room;
    PostfixOutput output(room.room);
    std::printf("version %s (%d.%d.%d), own classes %s\n", VANTREL_VERSION_STRING,
                VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR, VANTREL_VERSION_PATCH,
                output.take().toUtf8().constData());
    return 0;
}
