#include "dlgvantrel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <vantrel/translateinfix.h>

DlgVantrel::DlgVantrel()
{
    buildForm(this);

    // Typed connections, so that the compiler checks every signal and slot.
    connect(pbTranslate, &QPushButton::clicked, this, &DlgVantrel::translate_clicked);
    connect(pbCopy, &QPushButton::clicked, this, &DlgVantrel::copy_clicked);
    connect(pbHelp, &QPushButton::clicked, this, &DlgVantrel::help_clicked);
    connect(pbClose, &QPushButton::clicked, this, &DlgVantrel::reject);
    connect(teInfix, &QTextEdit::textChanged, this, &DlgVantrel::clear);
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
