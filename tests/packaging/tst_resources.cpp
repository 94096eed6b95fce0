// Checks the icon files and the Windows resources. The Windows program cannot be built here,
// so the resource script is compiled with the MinGW resource compiler and its output taken
// apart by hand.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString dialogDir = QStringLiteral(VANTREL_DIALOG_DIR);
const QString iconDir = QStringLiteral(VANTREL_ICON_DIR);

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Little-endian fields; a field beyond the end reads as all ones, which no check accepts.
quint16 word(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0xFFFF;
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

quint32 dword(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0xFFFFFFFF;
    return quint32(word(bytes, at)) | quint32(word(bytes, at + 2)) << 16;
}

// One image entry of an icon file or of an icon group resource: both start alike.
struct IconEntry
{
    int width = 0;
    int height = 0;
    int planes = 0;
    int bitCount = 0;
    quint32 size = 0;
};

IconEntry iconEntry(const QByteArray &bytes, qsizetype at)
{
    IconEntry entry;
    if (at + 12 > bytes.size())
        return entry;
    // A width or height byte of 0 stands for 256.
    entry.width = static_cast<quint8>(bytes.at(at)) == 0 ? 256 : static_cast<quint8>(bytes.at(at));
    entry.height =
        static_cast<quint8>(bytes.at(at + 1)) == 0 ? 256 : static_cast<quint8>(bytes.at(at + 1));
    entry.planes = word(bytes, at + 4);
    entry.bitCount = word(bytes, at + 6);
    entry.size = dword(bytes, at + 8);
    return entry;
}

// One resource of a compiled .res file. Type and name are either a number or a string.
struct Resource
{
    int typeId = -1;
    QString typeName;
    int nameId = -1;
    QString name;
    QByteArray data;
};

// Reads a type or name field at offset at; returns the offset after it, or -1.
qsizetype readIdentifier(const QByteArray &bytes, qsizetype at, qsizetype end, int &id,
                         QString &name)
{
    if (at + 4 > end)
        return -1;
    if (word(bytes, at) == 0xFFFF) {
        id = word(bytes, at + 2);
        return at + 4;
    }
    for (; at + 2 <= end; at += 2) {
        const quint16 c = word(bytes, at);
        if (c == 0)
            return at + 2;
        name += QChar(c);
    }
    return -1;
}

// Splits a .res file into its resources; returns false if the structure is broken.
bool parseRes(const QByteArray &bytes, QList<Resource> &resources)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 8 > bytes.size())
            return false;
        const quint32 dataSize = dword(bytes, at);
        const quint32 headerSize = dword(bytes, at + 4);
        const qsizetype headerEnd = at + headerSize;
        if (headerSize < 16 || headerEnd + dataSize > bytes.size())
            return false;
        Resource resource;
        qsizetype field =
            readIdentifier(bytes, at + 8, headerEnd, resource.typeId, resource.typeName);
        if (field < 0)
            return false;
        field = readIdentifier(bytes, field, headerEnd, resource.nameId, resource.name);
        if (field < 0)
            return false;
        resource.data = bytes.mid(headerEnd, dataSize);
        // The first entry of every .res file is an empty marker of type 0.
        if (resource.typeId != 0)
            resources.append(resource);
        at = (headerEnd + dataSize + 3) & ~qsizetype(3);
    }
    return true;
}

const Resource *findResource(const QList<Resource> &resources, int typeId, int nameId,
                             const QString &name = QString())
{
    for (const Resource &resource : resources) {
        if (resource.typeId == typeId &&
            (name.isEmpty() ? resource.nameId == nameId : resource.name == name))
            return &resource;
    }
    return nullptr;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void iconFileHoldsOne48x48ImageAt32Bits();
    void iconsAreRenderedFromTheArtwork_data();
    void iconsAreRenderedFromTheArtwork();
    void manifest_data();
    void manifest();
    void resourceScriptCompiles();
};

void TestResources::iconFileHoldsOne48x48ImageAt32Bits()
{
    const QByteArray ico = readAll(iconDir + QStringLiteral("/vantrel.ico"));
    QVERIFY(ico.size() >= 6 + 16);
    QCOMPARE(word(ico, 0), quint16(0)); // reserved
    QCOMPARE(word(ico, 2), quint16(1)); // an icon, not a cursor
    QCOMPARE(word(ico, 4), quint16(1)); // one image

    const IconEntry entry = iconEntry(ico, 6);
    QCOMPARE(entry.width, 48);
    QCOMPARE(entry.height, 48);
    QCOMPARE(entry.bitCount, 32);
    QCOMPARE(entry.planes, 1);
    const quint32 offset = dword(ico, 18);
    QCOMPARE(qsizetype(offset) + qsizetype(entry.size), ico.size());

    // The image itself must agree with the directory: a bitmap header whose height counts
    // the colour and mask halves together.
    QCOMPARE(dword(ico, offset), quint32(40));
    QCOMPARE(dword(ico, offset + 4), quint32(48));
    QCOMPARE(dword(ico, offset + 8), quint32(96));
    QCOMPARE(word(ico, offset + 14), quint16(32));
}

void TestResources::iconsAreRenderedFromTheArtwork_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << QStringLiteral("vantrel-%1.png").arg(size) << size;
    QTest::addRow("ico") << QStringLiteral("vantrel.ico") << 48;
}

void TestResources::iconsAreRenderedFromTheArtwork()
{
    QFETCH(QString, file);
    QFETCH(int, size);

    // Rendering the SVG again with the committed script must give the committed images.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess script;
    script.start(QStringLiteral("sh"), {iconDir + QStringLiteral("/make-icons.sh"), out.path(),
                                        out.filePath(QStringLiteral("vantrel.ico"))});
    QVERIFY(script.waitForFinished(60000));
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             script.readAllStandardError().constData());

    const QString committed = iconDir + QLatin1Char('/') + file;
    const QImage expected(out.filePath(file));
    const QImage actual(committed);
    QVERIFY2(!actual.isNull(), qPrintable(committed));
    QVERIFY(!expected.isNull());
    QCOMPARE(actual.size(), QSize(size, size));
    QVERIFY(actual.hasAlphaChannel());
    QCOMPARE(actual.convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
}

void TestResources::manifest_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("expected");

    const QString level =
        QStringLiteral("assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel");
    const QString identity =
        QStringLiteral("assembly/dependency/dependentAssembly/assemblyIdentity");
    QTest::newRow("execution level") << level << "level"
                                     << "asInvoker";
    QTest::newRow("ui access") << level << "uiAccess"
                               << "false";
    QTest::newRow("library type") << identity << "type"
                                  << "win32";
    QTest::newRow("library name") << identity << "name"
                                  << "Microsoft.Windows.Common-Controls";
    QTest::newRow("library version") << identity << "version"
                                     << "6.0.0.0";
    QTest::newRow("architecture") << identity << "processorArchitecture"
                                  << "*";
    QTest::newRow("language") << identity << "language"
                              << "*";
    QTest::newRow("key token") << identity << "publicKeyToken"
                               << "6595b64144ccf1df";
}

void TestResources::manifest()
{
    QFETCH(QString, path);
    QFETCH(QString, attribute);
    QFETCH(QString, expected);

    QFile file(dialogDir + QStringLiteral("/vantrel.manifest"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList open;
    QStringList values;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            open.append(xml.name().toString());
            if (open.join(QLatin1Char('/')) == path)
                values.append(xml.attributes().value(attribute).toString());
            if (open.size() == 1)
                QCOMPARE(xml.namespaceUri(), QStringLiteral("urn:schemas-microsoft-com:asm.v1"));
        } else if (xml.isEndElement()) {
            open.removeLast();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(values, QStringList{expected});
}

void TestResources::resourceScriptCompiles()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString res = out.filePath(QStringLiteral("vantrel.res"));
    QProcess windres;
    // Only the MinGW binutils are installed, not the MinGW compiler that windres would use
    // as its preprocessor by default; the host's preprocessor does the same job.
    windres.start(QStringLiteral(VANTREL_WINDRES),
                  {QStringLiteral("--preprocessor=cpp"), QStringLiteral("-i"),
                   dialogDir + QStringLiteral("/vantrel.rc"), QStringLiteral("-O"),
                   QStringLiteral("res"), QStringLiteral("-o"), res});
    QVERIFY2(windres.waitForFinished(60000), qPrintable(windres.errorString()));
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
             windres.readAllStandardError().constData());

    QList<Resource> resources;
    QVERIFY(parseRes(readAll(res), resources));

    // The icon group IDI_ICON1 (RT_GROUP_ICON, 14) lists one 48 x 48 image at 32 bits...
    const Resource *group = findResource(resources, 14, -1, QStringLiteral("IDI_ICON1"));
    QVERIFY(group);
    QCOMPARE(group->data.size(), 6 + 14);
    QCOMPARE(word(group->data, 2), quint16(1));
    QCOMPARE(word(group->data, 4), quint16(1));
    const IconEntry entry = iconEntry(group->data, 6);
    QCOMPARE(entry.width, 48);
    QCOMPARE(entry.height, 48);
    QCOMPARE(entry.bitCount, 32);

    // ...whose pixels (RT_ICON, 3) are the image of the icon file.
    const Resource *image = findResource(resources, 3, word(group->data, 6 + 12));
    QVERIFY(image);
    const QByteArray ico = readAll(iconDir + QStringLiteral("/vantrel.ico"));
    QVERIFY(ico.size() > 22);
    QCOMPARE(image->data, ico.mid(dword(ico, 18), dword(ico, 14)));
    QCOMPARE(quint32(image->data.size()), entry.size);

    // The manifest is resource 1 of type RT_MANIFEST (24), byte for byte.
    const Resource *manifest = findResource(resources, 24, 1);
    QVERIFY(manifest);
    QCOMPARE(manifest->data, readAll(dialogDir + QStringLiteral("/vantrel.manifest")));
    QCOMPARE(resources.size(), 3);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
