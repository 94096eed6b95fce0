#include <QApplication>
#include <QIcon>

#include "dlgvantrel.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // On Windows the toolkit takes the window icon from the executable's resources. Elsewhere
    // the icon is compiled in, and the desktop entry's name lets the desktop match the window
    // with its menu entry.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantrel-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantrel.Converter"));
#endif
    DlgVantrel dlg;
    dlg.show();
    return app.exec();
}
