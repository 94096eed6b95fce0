#include <QApplication>

#include "dlgvantrel.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DlgVantrel dlg;
    dlg.show();
    return app.exec();
}
