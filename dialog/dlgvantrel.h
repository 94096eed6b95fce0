#pragma once

#include <QDialog>

#include "ui_dlgvantrel.h"

// The converter's one window: infix text goes in at the top, its postfix form comes out below.
class DlgVantrel : public QDialog, private Ui::DlgVantrel
{
    Q_OBJECT

public:
    DlgVantrel();

private slots:
    void clear();
    void copy_clicked();
    void help_clicked();
    void translate_clicked();
};
