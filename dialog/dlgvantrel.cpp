#include "dlgvantrel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "translateinfix.h"

DlgVantrel::DlgVantrel()
{
    buildForm(this);

    connect(pbTranslate, SIGNAL(clicked()), this, SLOT(translate_clicked()));
    connect(pbCopy, SIGNAL(clicked()), this, SLOT(copy_clicked()));
    connect(pbHelp, SIGNAL(clicked()), this, SLOT(help_clicked()));
    connect(pbClose, SIGNAL(clicked()), this, SLOT(reject()));
    connect(teInfix, SIGNAL(textChanged()), this, SLOT(clear()));
}

// A result from an earlier input must never stand beside an edited one.
void DlgVantrel::clear()
{
    tePostfix->clear();
}

void DlgVantrel::copy_clicked()
{
    tePostfix->selectAll();
    tePostfix->copy();
}

// The help page lives in doc4/ beside the program's own folder. Building the URL from the
// local path, rather than pasting the path into a URL text, keeps directory names with spaces,
// "#" or "%" pointing at the right file.
void DlgVantrel::help_clicked()
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    const QUrl url = QUrl::fromLocalFile(dir.absolutePath() + "/doc4/Vantrel.htm");
    QDesktopServices::openUrl(url);
}

void DlgVantrel::translate_clicked()
{
    tePostfix->setPlainText(translateInfix(teInfix->toPlainText()));
}
