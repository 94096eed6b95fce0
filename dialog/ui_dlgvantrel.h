/*
 * Builds the converter's window in code: two text boxes with their labels, the buttons, and the
 * nested layouts that place them. The dialog inherits the form privately through Ui::DlgVantrel,
 * so the pointers here are its own members. Its constructor calls buildForm before anything else,
 * because the connections it makes next use those pointers. buildForm creates and places the
 * widgets, then calls applyFormTexts for the visible wording.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

// The converter's form, written by hand in the shape Qt's form compiler would give it. It only
// holds pointers: every widget, layout and spacer belongs to the dialog's object tree.
class Ui_DlgVantrel
{
public:
    // These have no initial values: none may be read until buildForm has run.
    QGridLayout *gridLayout;
    QVBoxLayout *verticalLayout;
    QLabel *label;
    QTextEdit *teInfix;
    QHBoxLayout *horizontalLayout_2;
    QSpacerItem *horizontalSpacer;
    QPushButton *pbTranslate;
    QSpacerItem *horizontalSpacer_2;
    QSpacerItem *verticalSpacer;
    QLabel *label_2;
    QTextEdit *tePostfix;
    QSpacerItem *verticalSpacer_2;
    QHBoxLayout *horizontalLayout;
    QPushButton *pbHelp;
    QSpacerItem *horizontalSpacer_3;
    QPushButton *pbCopy;
    QPushButton *pbClose;

    void buildForm(QDialog *dialog)
    {
        // A name that was given to the dialog before this call is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName("DlgVantrel");
        // Only the starting size; the layouts fit the widgets to whatever size the user chooses
        // later.
        dialog->resize(442, 363);
        // Constructed with the dialog as parent, the grid becomes its top-level layout. The inner
        // layouts start without a parent and get one when addLayout puts them into an outer
        // layout.
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName("gridLayout");
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName("verticalLayout");
        label = new QLabel(dialog);
        label->setObjectName("label");

        verticalLayout->addWidget(label);

        teInfix = new QTextEdit(dialog);
        teInfix->setObjectName("teInfix");
        teInfix->setTextInteractionFlags(Qt::TextEditorInteraction);

        verticalLayout->addWidget(teInfix);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName("horizontalLayout_2");
        // A spacer is no QObject, so it belongs to the layout it is added to. This one and its
        // twin after the button expand equally, which keeps Translate centred.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

        horizontalLayout_2->addItem(horizontalSpacer);

        pbTranslate = new QPushButton(dialog);
        pbTranslate->setObjectName("pbTranslate");

        horizontalLayout_2->addWidget(pbTranslate);

        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

        horizontalLayout_2->addItem(horizontalSpacer_2);

        verticalLayout->addLayout(horizontalLayout_2);

        // Expands vertically, so it shares spare height with the text boxes.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);

        verticalLayout->addItem(verticalSpacer);

        label_2 = new QLabel(dialog);
        label_2->setObjectName("label_2");

        verticalLayout->addWidget(label_2);

        tePostfix = new QTextEdit(dialog);
        tePostfix->setObjectName("tePostfix");

        verticalLayout->addWidget(tePostfix);

        verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);

        verticalLayout->addItem(verticalSpacer_2);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName("horizontalLayout");
        pbHelp = new QPushButton(dialog);
        pbHelp->setObjectName("pbHelp");

        horizontalLayout->addWidget(pbHelp);

        // Takes up the row's spare width, so Help stays at the left, Copy and Close at the right.
        horizontalSpacer_3 = new QSpacerItem(151, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

        horizontalLayout->addItem(horizontalSpacer_3);

        pbCopy = new QPushButton(dialog);
        pbCopy->setObjectName("pbCopy");

        horizontalLayout->addWidget(pbCopy);

        pbClose = new QPushButton(dialog);
        pbClose->setObjectName("pbClose");

        horizontalLayout->addWidget(pbClose);

        verticalLayout->addLayout(horizontalLayout);

        gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);

        // Focus otherwise follows creation order, where Help comes before Copy. The last of these
        // calls moves Copy directly behind the result box, leaving Help and Close after it.
        QWidget::setTabOrder(teInfix, pbTranslate);
        QWidget::setTabOrder(pbTranslate, tePostfix);
        QWidget::setTabOrder(tePostfix, pbCopy);

        applyFormTexts(dialog);

        // Connects slots named on_object_signal to the children with those object names, so it
        // must follow their creation and naming. A slot renamed to that pattern would run twice
        // per signal if the constructor also connects it.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Needs the widgets from buildForm. It only sets texts, so it can be called again after a
    // change of language. "DlgVantrel" is the context under which translations are looked up and
    // must match the one in the catalogue.
    void applyFormTexts(QDialog *dialog)
    {
        dialog->setWindowTitle(
            QCoreApplication::translate("DlgVantrel", "Vantrel Expression Converter", nullptr));
        label->setText(
            QCoreApplication::translate("DlgVantrel", "Expression in Infix Notation:", nullptr));
        pbTranslate->setWhatsThis(QCoreApplication::translate(
            "DlgVantrel",
            "Translates the mathematical expression into an expression in Reverse Polish "
            "notation.",
            nullptr));
        pbTranslate->setText(QCoreApplication::translate("DlgVantrel", "Translate", nullptr));
        label_2->setText(
            QCoreApplication::translate("DlgVantrel", "Expression in Postfix Notation:", nullptr));
        pbHelp->setText(QCoreApplication::translate("DlgVantrel", "Help", nullptr));
        pbCopy->setWhatsThis(QCoreApplication::translate(
            "DlgVantrel", "Copies the expression in Reverse Polish notation to the clipboard.",
            nullptr));
        pbCopy->setText(QCoreApplication::translate("DlgVantrel", "Copy to Clipboard", nullptr));
        pbClose->setText(QCoreApplication::translate("DlgVantrel", "Close", nullptr));
    }
};

namespace Ui {
// The namespace lets the form share its name with the dialog class that inherits it.
class DlgVantrel : public Ui_DlgVantrel
{
};
} // namespace Ui
