/*
 * Checks a Qt dialog that turns infix expressions into postfix, working from outside: widgets are
 * looked up by object name and driven with simulated keys, clicks and signals. One group of tests
 * pins the static shape, from child order and layouts to the meta-object and connections; the
 * other follows translating, editing, copying, help and closing. Helpers flatten layouts,
 * connections and slot effects into strings, so a mismatch reads as plain text. The tests create
 * their own dialogs but share the system clipboard and a list of captured URLs, which are emptied
 * before each test or data row.
 */
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "dlgvantrel.h"

namespace {

// Finds a child by type and object name together, searching nested children too. A renamed widget,
// or one of another class, ends the whole run through qFatal with a message, which is why callers
// use the pointer without testing it.
template <typename T> T *part(QDialog &dlg, const char *name)
{
    T *found = dlg.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the dialog has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

QTextEdit *infixBox(QDialog &dlg)
{
    return part<QTextEdit>(dlg, "teInfix");
}
QTextEdit *postfixBox(QDialog &dlg)
{
    return part<QTextEdit>(dlg, "tePostfix");
}
QPushButton *button(QDialog &dlg, const char *name)
{
    return part<QPushButton>(dlg, name);
}

// One line per layout item, so that a whole layout compares as one list and a difference shows
// exactly which item is wrong.
QStringList describe(QLayout *layout)
{
    // Nested layouts get one line with their class and name and are not entered; a test that wants
    // their contents calls describe() on them separately.
    QStringList items;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QString line;
        // A layout item answers for one kind and returns null for the others, so the first
        // non-null result decides the wording.
        if (QWidget *widget = item->widget()) {
            line = QStringLiteral("widget %1").arg(widget->objectName());
        } else if (QLayout *inner = item->layout()) {
            line = QStringLiteral("layout %1 %2")
                       .arg(QString::fromLatin1(inner->metaObject()->className()),
                            inner->objectName());
        } else if (QSpacerItem *spacer = item->spacerItem()) {
            const QSizePolicy policy = spacer->sizePolicy();
            // The policies print as the numeric values of QSizePolicy::Policy. "spacer 20x40 1/7"
            // is thus 20 wide and 40 high, Minimum (1) horizontally and Expanding (7) vertically.
            line = QStringLiteral("spacer %1x%2 %3/%4")
                       .arg(spacer->sizeHint().width())
                       .arg(spacer->sizeHint().height())
                       .arg(int(policy.horizontalPolicy()))
                       .arg(int(policy.verticalPolicy()));
        }
        // Alignment and stretch are added just when they are set. An expected line without these
        // suffixes therefore also asserts that the item has neither.
        if (item->alignment() != Qt::Alignment())
            line += QStringLiteral(" aligned %1").arg(int(item->alignment()));
        // Stretch per item index exists only in box layouts; for the outer grid the cast gives
        // null and this part is skipped.
        if (auto *box = qobject_cast<QBoxLayout *>(layout); box && box->stretch(i) != 0)
            line += QStringLiteral(" stretch %1").arg(box->stretch(i));
        items << line;
    }
    return items;
}

// What QObject::dumpObjectInfo writes, captured line by line while it runs.
QStringList dumpedLines;

// A Qt message handler is a plain function pointer with no user data, so the lines have to be
// gathered in a variable outside the function.
void captureDump(QtMsgType, const QMessageLogContext &, const QString &message)
{
    dumpedLines << message;
}

// The senders of the connections into an object, in the order they were made. dumpObjectInfo,
// the one public view of them that release builds of Qt keep, lists them newest first as
// "<-- Class::objectName slot".
QStringList sendersInto(QObject &receiver)
{
    dumpedLines.clear();
    // The handler is process-wide. It is swapped for this one call and put back at once, so that
    // later messages, including the test log's own, are not swallowed.
    const QtMessageHandler previous = qInstallMessageHandler(captureDump);
    receiver.dumpObjectInfo();
    qInstallMessageHandler(previous);
    QStringList senders;
    // Joining and splitting again gives one entry per text line, whether Qt sends the dump as many
    // messages or as one message with line breaks.
    for (const QString &line : dumpedLines.join('\n').split('\n')) {
        // For "<-- QPushButton::pbCopy copy_clicked()", skipping the four characters of the arrow
        // and cutting at the next space leaves "QPushButton::pbCopy". Prepending turns the
        // newest-first dump into creation order.
        const qsizetype arrow = line.indexOf(QLatin1String("<-- "));
        if (arrow >= 0)
            senders.prepend(line.mid(arrow + 4).section(' ', 0, 0));
    }
    return senders;
}

// What the slots change, in one line: the output box, the clipboard, the URLs Help opened and
// whether the dialog is shown.
QString effects(QDialog &dlg, const QList<QUrl> &openedUrls)
{
    return QStringLiteral("postfix '%1', clipboard '%2', %3 URL, %4")
        .arg(postfixBox(dlg)->toPlainText(), QGuiApplication::clipboard()->text())
        .arg(openedUrls.size())
        .arg(dlg.isVisible() ? "shown" : "hidden");
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for the one without the suffix. captureUrl() is a public slot so that it can be invoked
// by name without being run as a test.
class TestDialog : public QObject
{
    Q_OBJECT

public slots:
    // Target of the "file" URL handler while a test captures what Help opens.
    void captureUrl(const QUrl &url) { openedUrls << url; }

private slots:
    // Called by Qt Test before each test function, and again before each data row.
    void init();

    void childrenInCreationOrder();
    void texts_data();
    void texts();
    void whatsThisOnlyOnTranslateAndCopy();
    void startsEmptyAtItsSize();
    void textBoxesAreBothEditable();
    void layouts_data();
    void layouts();
    void tabOrder();
    void metaObject();
    void connectionsInOrder();
    void connectionsAutomatic_data();
    void connectionsAutomatic();

    void translate_data();
    void translate();
    void translateTwiceReplaces();
    void inputEditsEmptyOutput_data();
    void inputEditsEmptyOutput();
    void outputEditsLeaveInput();
    void copy_data();
    void copy();
    void copyEmptyLeavesClipboard();
    void helpOpensPageBesideProgramFolder();
    void closingEndsEventLoop_data();
    void closingEndsEventLoop();

private:
    // Filled by captureUrl() while the "file" handler is installed; its size is the URL count that
    // effects() reports.
    QList<QUrl> openedUrls;
};

void TestDialog::init()
{
    openedUrls.clear();
    // The clipboard outlives any one dialog, so text left by an earlier test could otherwise make
    // a copy check pass.
    QGuiApplication::clipboard()->clear();
}

void TestDialog::childrenInCreationOrder()
{
    DlgVantrel dlg;
    QStringList children;
    // children() holds direct children in the order they were added. The nested layouts belong to
    // the grid and spacers are not QObjects, so neither appears here.
    for (QObject *child : dlg.children())
        children << QStringLiteral("%1 %2").arg(
            QString::fromLatin1(child->metaObject()->className()), child->objectName());
    const QStringList expected{
        "QGridLayout gridLayout",  "QLabel label",       "QTextEdit teInfix",
        "QPushButton pbTranslate", "QLabel label_2",     "QTextEdit tePostfix",
        "QPushButton pbHelp",      "QPushButton pbCopy", "QPushButton pbClose"};
    QCOMPARE(children, expected);
    QCOMPARE(dlg.objectName(), QStringLiteral("DlgVantrel"));
    QCOMPARE(dlg.layout()->objectName(), QStringLiteral("gridLayout"));
}

void TestDialog::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("window title") << "DlgVantrel"
                                  << "Vantrel Expression Converter";
    QTest::newRow("input label") << "label"
                                 << "Expression in Infix Notation:";
    QTest::newRow("translate") << "pbTranslate"
                               << "Translate";
    QTest::newRow("output label") << "label_2"
                                  << "Expression in Postfix Notation:";
    QTest::newRow("help") << "pbHelp"
                          << "Help";
    QTest::newRow("copy") << "pbCopy"
                          << "Copy to Clipboard";
    QTest::newRow("close") << "pbClose"
                           << "Close";
}

void TestDialog::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    DlgVantrel dlg;
    // findChild() looks below the dialog and never returns the dialog itself, so the title row is
    // recognised by the dialog's own object name.
    if (name == dlg.objectName()) {
        QCOMPARE(dlg.windowTitle(), expected);
    } else {
        QObject *widget = dlg.findChild<QObject *>(name);
        QVERIFY(widget);
        // Reading "text" as a property serves labels and buttons alike without a cast. A widget
        // lacking that property gives an empty string, which fails the comparison.
        QCOMPARE(widget->property("text").toString(), expected);
    }
}

void TestDialog::whatsThisOnlyOnTranslateAndCopy()
{
    DlgVantrel dlg;
    QCOMPARE(button(dlg, "pbTranslate")->whatsThis(),
             QStringLiteral("Translates the mathematical expression into an expression in "
                            "Reverse Polish notation."));
    QCOMPARE(button(dlg, "pbCopy")->whatsThis(),
             QStringLiteral("Copies the expression in Reverse Polish notation to the clipboard."));

    // The recursive search also returns the inner widgets of the text boxes, such as their
    // viewports. It leaves out the dialog, which is appended by hand.
    QList<QWidget *> others = dlg.findChildren<QWidget *>();
    others << &dlg;
    for (QWidget *widget : others) {
        if (widget->objectName() == "pbTranslate" || widget->objectName() == "pbCopy")
            continue;
        QVERIFY2(widget->whatsThis().isEmpty(), qPrintable(widget->objectName()));
        QVERIFY2(widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    }
}

void TestDialog::startsEmptyAtItsSize()
{
    DlgVantrel dlg;
    QCOMPARE(dlg.size(), QSize(442, 363));
    // Checked before show(), which lets QDialog pick an auto-default button of its own.
    for (QPushButton *pb : dlg.findChildren<QPushButton *>())
        QVERIFY2(!pb->isDefault(), qPrintable(pb->objectName()));
    dlg.show();
    // Runs events until the window is on screen and returns false on a timeout. The size is
    // compared again afterwards because showing activates the layout, which could enlarge a dialog
    // that is too small for its contents.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.size(), QSize(442, 363));
    QVERIFY(infixBox(dlg)->toPlainText().isEmpty());
    QVERIFY(postfixBox(dlg)->toPlainText().isEmpty());
}

void TestDialog::textBoxesAreBothEditable()
{
    DlgVantrel dlg;
    for (QTextEdit *box : {infixBox(dlg), postfixBox(dlg)}) {
        QVERIFY2(!box->isReadOnly(), qPrintable(box->objectName()));
        // 19 is 16 + 2 + 1: editable, selectable by keyboard and selectable by mouse, the usual
        // flags of an editable box. Read-only alone would not reveal a missing selection flag.
        QCOMPARE(int(box->textInteractionFlags()), 19);
    }
}

void TestDialog::layouts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    // The order of strings is the order from top to bottom, so swapping two items fails as surely
    // as losing one.
    QTest::newRow("verticalLayout") << "verticalLayout"
                                    << QStringList{"widget label",
                                                   "widget teInfix",
                                                   "layout QHBoxLayout horizontalLayout_2",
                                                   "spacer 20x40 1/7",
                                                   "widget label_2",
                                                   "widget tePostfix",
                                                   "spacer 20x40 1/7",
                                                   "layout QHBoxLayout horizontalLayout"};
    QTest::newRow("horizontalLayout_2")
        << "horizontalLayout_2"
        << QStringList{"spacer 40x20 7/1", "widget pbTranslate", "spacer 40x20 7/1"};
    QTest::newRow("horizontalLayout")
        << "horizontalLayout"
        << QStringList{"widget pbHelp", "spacer 151x20 7/1", "widget pbCopy", "widget pbClose"};
}

void TestDialog::layouts()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    DlgVantrel dlg;
    // The outer grid is checked again with each row: it must hold one item, the vertical layout,
    // in a single cell.
    auto *grid = qobject_cast<QGridLayout *>(dlg.layout());
    QVERIFY(grid);
    QCOMPARE(grid->count(), 1);
    QCOMPARE(describe(grid), QStringList{"layout QVBoxLayout verticalLayout"});
    // The starting values differ from the expected 0, 0, 1, 1, so a variable left unwritten by
    // getItemPosition() cannot match.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({0, 0, 1, 1}));

    QLayout *layout = dlg.findChild<QLayout *>(name);
    QVERIFY(layout);
    QCOMPARE(describe(layout), expected);
}

void TestDialog::tabOrder()
{
    DlgVantrel dlg;
    // The focus chain is a ring through the window's widgets, so walking from the input box leads
    // back to it. The order here differs from creation order: pbCopy comes before pbHelp.
    QWidget *start = infixBox(dlg);
    QStringList order;
    QWidget *widget = start;
    do {
        // Keeps what Tab reaches directly in the dialog. Labels drop out for lack of a tab focus
        // policy, inner parts of the text boxes because their parent is not the dialog.
        if (widget->parentWidget() == &dlg && (widget->focusPolicy() & Qt::TabFocus))
            order << widget->objectName();
        // Stopping at 20 names keeps a chain that revisits the buttons but never the start from
        // looping forever; the overlong list then fails the comparison.
        widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 20);

    QCOMPARE(order,
             QStringList({"teInfix", "pbTranslate", "tePostfix", "pbCopy", "pbHelp", "pbClose"}));
}

void TestDialog::metaObject()
{
    const QMetaObject &meta = DlgVantrel::staticMetaObject;
    QCOMPARE(meta.className(), "DlgVantrel");
    QCOMPARE(meta.superClass(), &QDialog::staticMetaObject);

    QCOMPARE(meta.methodOffset(), QDialog::staticMetaObject.methodCount());
    QStringList methods;
    // Indexes below methodOffset() belong to base classes, so the loop sees just what the dialog
    // class declares. A signal, a public slot or a slot with a return value added there fails one
    // of the checks.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Private);
        QCOMPARE(method.returnType(), int(QMetaType::Void));
        methods << QString::fromLatin1(method.methodSignature());
    }
    QCOMPARE(methods,
             QStringList({"clear()", "copy_clicked()", "help_clicked()", "translate_clicked()"}));

    // A count equal to its offset means that the class adds none of its own to those it inherits.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());
    QCOMPARE(meta.constructorCount(), 0);

    DlgVantrel dlg;
    QCOMPARE(dlg.metaObject(), &meta);
    // qt_metacast() answers by class name for the class and its bases. The last two checks require
    // that neither form class name is recognised, so the dialog must not expose one as a base.
    QVERIFY(dlg.qt_metacast("DlgVantrel"));
    QVERIFY(dlg.qt_metacast("QDialog"));
    QVERIFY(!dlg.qt_metacast("Ui::DlgVantrel"));
    QVERIFY(!dlg.qt_metacast("Ui_DlgVantrel"));
}

// The constructor makes five connections into the dialog, in this order, and nothing else
// connects to it (connectSlotsByName finds no slot named for it).
void TestDialog::connectionsInOrder()
{
    DlgVantrel dlg;
    QCOMPARE(sendersInto(dlg),
             QStringList({"QPushButton::pbTranslate", "QPushButton::pbCopy", "QPushButton::pbHelp",
                          "QPushButton::pbClose", "QTextEdit::teInfix"}));
}

void TestDialog::connectionsAutomatic_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("after");

    // The output starts as "x" with an empty clipboard, so each slot leaves its own trace:
    // translating "1+2" gives " 1 2 +", copying puts "x" on the clipboard, help adds one URL,
    // closing hides the dialog.
    QTest::newRow("Translate") << "pbTranslate" << QByteArray("clicked()")
                               << "postfix ' 1 2 +', clipboard '', 0 URL, shown";
    QTest::newRow("Copy") << "pbCopy" << QByteArray("clicked()")
                          << "postfix 'x', clipboard 'x', 0 URL, shown";
    QTest::newRow("Help") << "pbHelp" << QByteArray("clicked()")
                          << "postfix 'x', clipboard '', 1 URL, shown";
    QTest::newRow("Close") << "pbClose" << QByteArray("clicked()")
                           << "postfix 'x', clipboard '', 0 URL, hidden";
    // The signal is emitted without changing the input text, so the emptied output comes from the
    // connected slot alone.
    QTest::newRow("input edited") << "teInfix" << QByteArray("textChanged()")
                                  << "postfix '', clipboard '', 0 URL, shown";
}

// Each connection is of the automatic type: a signal sent on the dialog's own thread runs the
// slot at once, and one sent on another thread runs it later on the dialog's thread, from its
// event queue.
void TestDialog::connectionsAutomatic()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, signal);
    QFETCH(QString, after);

    // URL handlers are global to the process. With this one installed, a "file" URL goes to
    // captureUrl() instead of the desktop's browser.
    QDesktopServices::setUrlHandler("file", this, "captureUrl");
    // Each pass uses a fresh dialog, so the second cannot inherit effects of the first.
    for (bool otherThread : {false, true}) {
        DlgVantrel dlg;
        dlg.show();
        // The order matters: setting the input emits textChanged(), which empties the output, so
        // "x" has to go in afterwards.
        infixBox(dlg)->setPlainText("1+2");
        postfixBox(dlg)->setPlainText("x");
        QGuiApplication::clipboard()->clear();
        openedUrls.clear();
        const QString before = effects(dlg, openedUrls);

        QObject *const from = dlg.findChild<QObject *>(sender);
        QVERIFY(from);
        // Looks the signal up by its normalized signature; -1 means that the sender has no such
        // signal.
        const int index = from->metaObject()->indexOfSignal(signal.constData());
        QVERIFY(index >= 0);
        const QMetaMethod method = from->metaObject()->method(index);
        if (otherThread) {
            // DirectConnection here governs just the invoke() call: the signal is emitted on the
            // worker thread itself. The dialog's own automatic connections then see a foreign
            // thread and queue the slot.
            QThread *const thread =
                QThread::create([&] { method.invoke(from, Qt::DirectConnection); });
            thread->start();
            // Waiting makes sure that the emission has finished before the effects are read, and
            // keeps the references captured by the lambda valid while the thread runs.
            QVERIFY(thread->wait());
            delete thread;
            // Nothing may have changed yet. A direct connection would have run the slot on the
            // worker thread and would fail here.
            QCOMPARE(effects(dlg, openedUrls), before);
            // Delivers just the queued slot calls for this dialog, without a general event loop
            // that could bring unrelated events.
            QCoreApplication::sendPostedEvents(&dlg, QEvent::MetaCall);
        } else {
            // No events are processed between this call and the comparison, so a queued connection
            // would fail on this pass.
            QVERIFY(method.invoke(from, Qt::DirectConnection));
        }
        QCOMPARE(effects(dlg, openedUrls), after);
    }
    QDesktopServices::unsetUrlHandler("file");
}

void TestDialog::translate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Each token is preceded by a space, hence the leading one. The product binds tighter, so 2 3
    // * is complete before the + that adds 1.
    QTest::newRow("arithmetic") << "1+2*3"
                                << " 1 2 3 * +";
    // The semicolon separates two parts that end up on one line: x[0,10] becomes " 0 10 %x RANGE"
    // and x*2 becomes " %x 2 *". Names gain a % in front, numbers do not.
    QTest::newRow("range and use") << "x[0,10];x*2"
                                   << " 0 10 %x RANGE %x 2 *";
    // Empty input gives a single space, while the refused input in the next row gives no text at
    // all; the two results must stay distinct.
    QTest::newRow("empty input") << ""
                                 << " ";
    QTest::newRow("refused input") << "a;b"
                                   << "";
    // The < and the two leading spaces must arrive as literal characters. Output read as HTML
    // would collapse the run of spaces.
    QTest::newRow("relation shown literally") << "if(a<b)then(1)else(2)"
                                              << "  %a %b < 1 2 IFTE";
}

void TestDialog::translate()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    DlgVantrel dlg;
    infixBox(dlg)->setPlainText(input);
    // The click is delivered synchronously, so the result can be read on the next line without
    // waiting.
    QTest::mouseClick(button(dlg, "pbTranslate"), Qt::LeftButton);

    QCOMPARE(postfixBox(dlg)->toPlainText(), expected);
    QCOMPARE(infixBox(dlg)->toPlainText(), input);
}

void TestDialog::translateTwiceReplaces()
{
    DlgVantrel dlg;
    QTest::keyClicks(infixBox(dlg), "1+2*3");
    QTest::mouseClick(button(dlg, "pbTranslate"), Qt::LeftButton);
    QTest::mouseClick(button(dlg, "pbTranslate"), Qt::LeftButton);
    // If the second click appended instead of replacing, the box would hold the expression twice.
    QCOMPARE(postfixBox(dlg)->toPlainText(), QStringLiteral(" 1 2 3 * +"));
}

void TestDialog::inputEditsEmptyOutput_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("inputAfter");

    // The input box holds "1+2*3", typed so that undo has something to take back, with the
    // cursor at its end; the clipboard holds "-4".
    QTest::newRow("typing") << int(Qt::Key_5) << Qt::KeyboardModifiers() << "1+2*35";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << "1+2*";
    QTest::newRow("paste") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier)
                           << "1+2*3-4";
    // Characters typed in a row merge into one undo step, so a single undo removes the whole
    // "1+2*3" and not just the 3.
    QTest::newRow("undo") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier) << "";
    QTest::newRow("cut") << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier) << "1+2*";
}

void TestDialog::inputEditsEmptyOutput()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, inputAfter);

    DlgVantrel dlg;
    QTextEdit *input = infixBox(dlg);
    // Typed instead of set, because setPlainText() resets the undo history and would leave the
    // undo row with nothing to do.
    QTest::keyClicks(input, "1+2*3");
    QGuiApplication::clipboard()->setText("-4");
    QTest::mouseClick(button(dlg, "pbTranslate"), Qt::LeftButton);
    // Proves that the output was filled, without which finding it empty at the end would say
    // nothing about the edit.
    QCOMPARE(postfixBox(dlg)->toPlainText(), QStringLiteral(" 1 2 3 * +"));

    // Cut needs a selection: the last character.
    if (key == Qt::Key_X)
        input->moveCursor(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    QTest::keyClick(input, Qt::Key(key), modifiers);

    QCOMPARE(input->toPlainText(), inputAfter);
    QCOMPARE(postfixBox(dlg)->toPlainText(), QString());
}

void TestDialog::outputEditsLeaveInput()
{
    DlgVantrel dlg;
    infixBox(dlg)->setPlainText("1+2*3");
    QTest::mouseClick(button(dlg, "pbTranslate"), Qt::LeftButton);
    QTextEdit *output = postfixBox(dlg);
    // The typed text belongs at the end, so the cursor is moved there instead of relying on where
    // translating left it.
    output->moveCursor(QTextCursor::End);
    QTest::keyClicks(output, " 7");
    QTest::keyClick(output, Qt::Key_Backspace);

    // Typing " 7" and deleting the 7 leaves one extra space after the +. Unlike edits to the
    // input, edits to the output must not touch the other box.
    QCOMPARE(output->toPlainText(), QStringLiteral(" 1 2 3 * + "));
    QCOMPARE(infixBox(dlg)->toPlainText(), QStringLiteral("1+2*3"));
}

void TestDialog::copy_data()
{
    QTest::addColumn<QString>("typedIntoOutput");
    QTest::addColumn<QString>("expected");

    QTest::newRow("translation") << ""
                                 << " 0 10 %x RANGE %x 2 *";
    // Copying takes what the box holds at that moment, including the user's additions, and not a
    // new translation of the input.
    QTest::newRow("translation edited by the user") << " =y"
                                                    << " 0 10 %x RANGE %x 2 * =y";
}

void TestDialog::copy()
{
    QFETCH(QString, typedIntoOutput);
    QFETCH(QString, expected);

    DlgVantrel dlg;
    infixBox(dlg)->setPlainText("x[0,10];x*2");
    QTest::mouseClick(button(dlg, "pbTranslate"), Qt::LeftButton);
    QTextEdit *output = postfixBox(dlg);
    output->moveCursor(QTextCursor::End);
    QTest::keyClicks(output, typedIntoOutput);
    QTest::mouseClick(button(dlg, "pbCopy"), Qt::LeftButton);

    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(output->toPlainText(), expected);
    // Copying also leaves the whole output selected. The comparison works because the text is one
    // line; selectedText() would return line breaks as U+2029.
    QCOMPARE(output->textCursor().selectedText(), expected);
}

void TestDialog::copyEmptyLeavesClipboard()
{
    DlgVantrel dlg;
    // Set after init() has emptied the clipboard, so that an unwanted copy of empty text would
    // show as a lost "sentinel".
    QGuiApplication::clipboard()->setText("sentinel");
    QTest::mouseClick(button(dlg, "pbCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("sentinel"));
    QVERIFY(postfixBox(dlg)->toPlainText().isEmpty());
}

void TestDialog::helpOpensPageBesideProgramFolder()
{
    DlgVantrel dlg;
    QDesktopServices::setUrlHandler("file", this, "captureUrl");
    QTest::mouseClick(button(dlg, "pbHelp"), Qt::LeftButton);
    // Removed before the first check, since a failing check returns from the function and would
    // leave the handler installed for later tests.
    QDesktopServices::unsetUrlHandler("file");

    // The help page is expected beside the program's folder: a program in /opt/tool/bin needs
    // /opt/tool/doc4/Vantrel.htm. The working directory plays no part.
    QDir programParent(QCoreApplication::applicationDirPath());
    QVERIFY(programParent.cdUp());
    const QString expectedFile = programParent.absolutePath() + "/doc4/Vantrel.htm";

    // The copy that runs from an awkwardly named folder says so, so that a misplaced copy
    // cannot pass without the escapes ever being checked.
    if (qEnvironmentVariableIsSet("VANTREL_EXPECT_AWKWARD_FOLDER")) {
        // The variable counts as set even when its value is empty. It then demands both a space
        // and a # in the path.
        QVERIFY2(expectedFile.contains(' ') && expectedFile.contains('#'),
                 qPrintable(expectedFile));
    }

    QCOMPARE(openedUrls.size(), 1);
    const QUrl url = openedUrls.first();
    QVERIFY(url.isValid());
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), expectedFile);

    const QString encoded = QString::fromLatin1(url.toEncoded());
    // Three slashes mean an empty host followed by an absolute path; a fourth would come from
    // adding a slash to a path that already starts with one.
    QVERIFY2(encoded.startsWith("file:///") && !encoded.startsWith("file:////"),
             qPrintable(encoded));
    QVERIFY2(encoded.endsWith("/doc4/Vantrel.htm"), qPrintable(encoded));
    // A bare # would start the URL's fragment and cut the path short. For a folder named "my #1"
    // the encoded form has to read my%20%231.
    QVERIFY2(!encoded.contains(' ') && !encoded.contains('#'), qPrintable(encoded));
    // Compares two yes-or-no answers, so it holds for plain folders too: an escape must appear
    // exactly when the path has the character.
    QCOMPARE(encoded.contains("%20"), expectedFile.contains(' '));
    QCOMPARE(encoded.contains("%23"), expectedFile.contains('#'));
    // Decoding must return the same path, which also catches characters that were escaped twice.
    QCOMPARE(QUrl::fromEncoded(url.toEncoded()).toLocalFile(), expectedFile);
}

void TestDialog::closingEndsEventLoop_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Close button") << "button";
    QTest::newRow("Escape on the dialog") << "escape";
    QTest::newRow("Escape in the input box") << "escape in input";
    QTest::newRow("QWidget::close") << "close";
    QTest::newRow("close event") << "close event";
    // What the platform does when the user clicks the title bar's close button.
    QTest::newRow("window close") << "window close";
}

void TestDialog::closingEndsEventLoop()
{
    QFETCH(QString, how);

    DlgVantrel dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The native window exists once the dialog has been shown; the "window close" row calls
    // close() on it.
    QVERIFY(dlg.windowHandle());

    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If closing fails to end the loop, this ends it after ten seconds with a nonzero code, so the
    // test fails instead of hanging.
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(42); });
    watchdog.start(10000);
    // A zero timer fires only once exec() is running. Closing the dialog before that would be too
    // early, as there would be no loop to end.
    QTimer::singleShot(0, &dlg, [&dlg, how] {
        if (how == "button") {
            QTest::mouseClick(button(dlg, "pbClose"), Qt::LeftButton);
        } else if (how == "escape") {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        } else if (how == "escape in input") {
            // The key goes to the text box first, so this row passes only if the box lets Escape
            // travel on to the dialog.
            QTest::keyClick(infixBox(dlg), Qt::Key_Escape);
        } else if (how == "close") {
            dlg.close();
        } else if (how == "close event") {
            // Sent straight to the dialog, bypassing QWidget::close(), so the dialog's own
            // handling of the event has to hide it.
            QCloseEvent event;
            QCoreApplication::sendEvent(&dlg, &event);
        } else if (how == "window close") {
            dlg.windowHandle()->close();
        } else {
            qFatal("unknown way of closing: %s", qPrintable(how));
        }
    });

    // Zero is the code of a normal quit, which Qt triggers when the last visible window closes;
    // the watchdog's 42 would fail here.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

// Creates the application object that widgets and the clipboard need, then runs the test slots.
// The moc output is included after it because the class is defined in this source and must be
// known by then.
QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
