/*
 * Drives the function editor through its own widgets and checks both what the dialog shows and
 * what ends up in the Function behind it. Most tests put a dialog directly over a fresh Function,
 * change a selector or field, and read the result back at once or after a short wait for deferred
 * writes. The last test goes through the global functions list instead, where the dialog runs
 * modally and has to be answered from a timer. initTestCase must run first, as it moves the
 * settings into a temporary home and installs the modules that the list and the editor come from.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/Function.h"
#include "functions/FunctionsModule.h"
#include "functions/Map2DEditor.h"
#include "functions/PointVectorEditor.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/FunctionDialog.h"
#include "tables/FunctionsModel.h"
#include "tables/TablesModule.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDomDocument>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the function dialog once it is the active modal window.
void functionDialogWhenModal(std::function<void(FunctionDialog*)> act)
{
    // The call that opens a modal dialog blocks until the dialog closes, so this helper has to be
    // armed before that call. The dialog's own event loop then keeps the timer firing every 10 ms
    // until the active modal widget is a FunctionDialog.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* dialog = qobject_cast<FunctionDialog*>(QApplication::activeModalWidget())) {
            // The timer is stopped before act runs, so that an event loop started inside act
            // cannot enter this lambda a second time. It is deleted later rather than here because
            // it is still emitting the timeout that brought us in, and the lambda holding act
            // lives in its connection.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(10);
}

// Clicking the real button takes the same signal path as a user would. The click is synchronous,
// so callers can read the dialog's result or visibility on the next line.
void functionDialogClick(FunctionDialog* dialog, QDialogButtonBox::StandardButton which)
{
    dialog->buttonBox->button(which)->click();
}

} // namespace

class TestFunctionDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

    // The caller owns the function while the dialog gets a bare pointer to it. Tests therefore
    // declare the function before the dialog, so that it is destroyed after it.
    std::unique_ptr<Function> makeFunction(const QString& name, int op)
    {
        auto f = std::make_unique<Function>();
        f->setName(name);
        f->setOperator(op);
        return f;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::destroyInstance(); // from here on in the temporary home
        Units::init();
        FunctionsModule::install();
        TablesModule::install();
    }

    void layout()
    {
        auto f = makeFunction("power", 2);
        // This goes through the installed editor factory rather than the constructor, so the cast
        // below also proves that the installed modules supply a FunctionDialog. The caller owns
        // the returned dialog, hence the unique_ptr.
        QDialog* made = f->editorDialog();
        auto* dialog = qobject_cast<FunctionDialog*>(made);
        QVERIFY(dialog);
        std::unique_ptr<QDialog> owner(made);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Function"));
        QCOMPARE(dialog->minimumWidth(), 1200);
        QCOMPARE(dialog->channelSetupEditor->maximumWidth(), 500);
        QVERIFY(dialog->form->labelAlignment() & Qt::AlignRight);
        QCOMPARE(dialog->operatorSelector->count(), 33);
        QCOMPARE(dialog->operatorSelector->currentIndex(), 2);
        QCOMPARE(dialog->nameField->text(), QStringLiteral("power"));
        // Child positions mean nothing until the layout has run, so the dialog is shown and
        // exposed before any coordinates are compared.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Both points are mapped into dialog coordinates, since the two widgets need not share a
        // parent. The channel setup must start at or to the right of the operator selector's right
        // edge, which places it beside the form and not below it.
        const int formRight = dialog->operatorSelector->mapTo(dialog, QPoint(dialog->operatorSelector->width(), 0)).x();
        QVERIFY(dialog->channelSetupEditor->mapTo(dialog, QPoint(0, 0)).x() >= formRight);
        QCOMPARE(dialog->equationField->toolTip(),
                 QStringLiteral("Enter here an equation that uses the above arguments. Examples:\n"
                                "A*B+C^2\nsin(A) > B || C==3\n(A>5) ? B : C\n"));
        QCOMPARE(dialog->shellCommandField->toolTip(),
                 QStringLiteral("Shell command that will be activated on transition from false to true value"));
    }

    // For addition the quantity of operand A rules the other two: B and the result have their
    // selectors disabled and copy A's choice. Only the first two operand rows are shown for this
    // operator.
    void additionFollowsOperandA()
    {
        auto f = makeFunction("sum", 2);
        FunctionDialog dialog(nullptr, f.get());
        QCOMPARE(dialog.operandLabels[0]->text(), QStringLiteral("="));
        QCOMPARE(dialog.operandLabels[1]->text(), QStringLiteral("+"));
        for (int i = 0; i < Function::OperandCount; ++i)
            QCOMPARE(dialog.form->isRowVisible(dialog.operandEditors[i]), i < 2);
        QuantityComboBox* result = dialog.channelSetupEditor->quantityEditor();
        QVERIFY(!dialog.operandEditors[1]->quantitySelector->isEnabled());
        QVERIFY(!result->isEnabled());
        // Two different quantities are set in turn, so a selector that merely happened to start on
        // the first one would still fail on the second. The function's own argument is compared as
        // well as the widget.
        for (Quantity q : {QuantitySpeed, QuantityPower}) {
            dialog.operandEditors[0]->quantitySelector->setQuantity(q);
            QCOMPARE(dialog.operandEditors[1]->quantitySelector->quantity(), q);
            QCOMPARE(f->arguments[1]->quantity, int(q));
            QCOMPARE(result->quantity(), q);
        }
    }

    void resultQuantityRule_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("quantity");
        QTest::newRow("== fixes logic") << 7 << false << int(QuantityLogic);
        QTest::newRow("+ takes A's") << 2 << false << int(QuantitySpeed);
        QTest::newRow("* is free") << 4 << true << int(QuantityTorque);
    }

    void resultQuantityRule()
    {
        QFETCH(int, op);
        QFETCH(bool, enabled);
        QFETCH(int, quantity);
        // The test starts on operator 4, whose result quantity is free, so that torque can be
        // chosen at all. Switching then applies the new operator's rule: 7 forces logic, 2 takes
        // speed from operand A, and 4 leaves torque as it was.
        auto f = makeFunction("r", 4);
        FunctionDialog dialog(nullptr, f.get());
        QuantityComboBox* result = dialog.channelSetupEditor->quantityEditor();
        result->setQuantity(QuantityTorque);
        dialog.operandEditors[0]->quantitySelector->setQuantity(QuantitySpeed);
        dialog.operatorSelector->setCurrentIndex(op);
        QCOMPARE(f->operatorId, op);
        QCOMPARE(result->isEnabled(), enabled);
        QCOMPARE(int(result->quantity()), quantity);
    }

    // The operands column is a count of leading rows: 2 means that A and B are visible and all
    // later operand rows are hidden. The three flags stand for the equation, curve and table
    // editors, of which at most one is shown in these cases.
    void rowsOfTheOperator_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("operands");
        QTest::addColumn<bool>("equation");
        QTest::addColumn<bool>("map1d");
        QTest::addColumn<bool>("map2d");
        QTest::newRow("0 (false)") << 0 << 0 << false << false << false;
        QTest::newRow("+") << 2 << 2 << false << false << false;
        QTest::newRow("equation") << 30 << 5 << true << false << false;
        QTest::newRow("map1D") << 31 << 1 << false << true << false;
        QTest::newRow("map2D") << 32 << 2 << false << false << true;
    }

    void rowsOfTheOperator()
    {
        QFETCH(int, op);
        QFETCH(int, operands);
        QFETCH(bool, equation);
        QFETCH(bool, map1d);
        QFETCH(bool, map2d);
        auto f = makeFunction("rows", 2);
        FunctionDialog dialog(nullptr, f.get());
        // The dialog was built on operator 2, so the "+" case changes nothing here and checks the
        // rows the constructor set up. The other cases check a switch away from it. The dialog is
        // never shown, because isRowVisible reports the state of the form row and not of the
        // window.
        dialog.operatorSelector->setCurrentIndex(op);
        for (int i = 0; i < Function::OperandCount; ++i)
            QCOMPARE(dialog.form->isRowVisible(dialog.operandEditors[i]), i < operands);
        QCOMPARE(dialog.form->isRowVisible(dialog.equationField), equation);
        QCOMPARE(dialog.form->isRowVisible(dialog.map1dEditor), map1d);
        QCOMPARE(dialog.form->isRowVisible(dialog.map2dEditor), map2d);
        // Each preview timer may run only while its editor row is shown; otherwise a hidden editor
        // would go on being refreshed every 50 ms.
        QCOMPARE(dialog.map1dPreviewTimer->isActive(), map1d);
        QCOMPARE(dialog.map2dPreviewTimer->isActive(), map2d);
        if (map1d || map2d)
            QCOMPARE((map1d ? dialog.map1dPreviewTimer : dialog.map2dPreviewTimer)->interval(), 50);
        QVERIFY(dialog.form->isRowVisible(dialog.shellCommandField));
    }

    // Edits of the curve reach the function through a deferred timer, so several edits made in one
    // pass of the event loop cost a single write that carries the last state.
    void map1dWrittenBackOncePerPass()
    {
        auto f = makeFunction("curve", 31);
        f->map1d.points = {{0, 0}, {10, 100}};
        // Operand A is a constant 2, which is the x position the tracker is expected to reach
        // further down.
        f->arguments[0]->setConstant(2.0, false);
        FunctionDialog dialog(nullptr, f.get());
        QCOMPARE(dialog.map1dEditor->getVector(), f->map1d.points);
        QTest::qWait(1); // the write-back of the load itself
        QSignalSpy writes(dialog.map1dWriteBackTimer, &QTimer::timeout);
        dialog.map1dEditor->slot_setVector({{0, 0}, {10, 50}});
        dialog.map1dEditor->slot_setVector({{0, 0}, {10, 60}});
        dialog.map1dEditor->slot_setVector({{0, 0}, {20, 70}});
        // No event loop has run since the three edits, so the function still holds its old last
        // point (10, 100). This is what shows that the write is deferred.
        QCOMPARE(f->map1d.points.last(), QPointF(10, 100));
        QTRY_COMPARE(writes.count(), 1);
        // The extra wait gives a second, unwanted timeout the chance to arrive before the count is
        // checked again.
        QTest::qWait(5);
        QCOMPARE(writes.count(), 1);
        const QList<QPointF> stored{{0, 0}, {20, 70}};
        QCOMPARE(f->map1d.points, stored);

        // The tracker follows operand A while the editor is shown.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(dialog.map1dEditor->trackerShownX(), 2.0);

        // Away and back: reloaded from the function's map.
        dialog.operatorSelector->setCurrentIndex(2);
        QVERIFY(!dialog.map1dPreviewTimer->isActive());
        // The hidden editor is given a different curve, and the function's map is then set back to
        // the stored one. Editor and function now disagree, so the final comparison passes only if
        // selecting operator 31 reloads the editor from the function.
        dialog.map1dEditor->slot_setVector({{1, 1}});
        QTest::qWait(5);
        f->map1d.points = stored;
        dialog.operatorSelector->setCurrentIndex(31);
        QCOMPARE(dialog.map1dEditor->getVector(), stored);
    }

    // Operand C is invalid in every case, but it matters only for operator 30, which shows its
    // row. The last case expects two messages in a fixed order, name before operand, so validation
    // must not stop at the first failure.
    void okValidatesTheShownRows_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("equation");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("messages");
        // Operand C holds a key that names no channel.
        const QString badC = QStringLiteral("Channel key 'nope' is invalid for argument");
        QTest::newRow("empty name, valid operands") << 2 << ""
                                                    << "" << false << QStringList{"Name cannot be empty"};
        QTest::newRow("hidden row not validated") << 2 << "f"
                                                  << "" << true << QStringList{};
        QTest::newRow("no operands") << 0 << "f"
                                     << "" << true << QStringList{};
        QTest::newRow("shown row refused") << 30 << "f"
                                           << "A+B" << false << QStringList{badC};
        QTest::newRow("name and row refused") << 30 << ""
                                              << "A+B" << false << QStringList{"Name cannot be empty", badC};
    }

    void okValidatesTheShownRows()
    {
        QFETCH(int, op);
        QFETCH(QString, name);
        QFETCH(QString, equation);
        QFETCH(bool, accepted);
        QFETCH(QStringList, messages);
        auto f = makeFunction(name, op);
        f->equation = equation;
        f->arguments[0]->setConstant(1.0, false);
        f->arguments[1]->setConstant(2.0, false);
        MessageCapture capture;
        FunctionDialog dialog(nullptr, f.get());
        // The bad key goes in through the editor widget after construction. The wait and the zero
        // count below show that entering it raises no message by itself; the message comes with
        // OK.
        dialog.operandEditors[2]->setFromTypeKeyAndSourceString("channel:nope");
        QTest::qWait(5);
        QCOMPARE(capture.count(), 0);
        dialog.show();
        functionDialogClick(&dialog, QDialogButtonBox::Ok);
        QStringList texts;
        for (const auto& m : capture.messages())
            texts << m.text;
        QCOMPARE(texts, messages);
        // A refused OK leaves the dialog open with its result unset, so acceptance and visibility
        // are opposite in every case. The dialog had to be shown before the click for the
        // visibility check to mean anything.
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog.isVisible(), !accepted);
    }

    void unparsableEquationKeepsTheDialogOpen()
    {
        auto f = makeFunction("eq", 30);
        // The plus sign has no right-hand operand, so this equation cannot be parsed. The number
        // of messages is left open, as long as there is at least one.
        f->equation = QStringLiteral("A+");
        MessageCapture capture;
        FunctionDialog dialog(nullptr, f.get());
        dialog.show();
        functionDialogClick(&dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.isVisible());
        QVERIFY(capture.count() >= 1);
        // The same dialog is corrected and accepted, which shows that a refused OK leaves it
        // usable.
        dialog.equationField->setText("A+1");
        functionDialogClick(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The list edits a copy: Cancel keeps the stored function and approves
    // nothing; OK stores the copy and approves its command, also after a restart.
    void listEditAndShellCommandApproval()
    {
        FunctionsModel& list = FunctionsModel::global();
        auto f = makeFunction("approval", 2);
        // The function is written out with its own serializer and loaded as a one-entry list. It
        // is then found in the list under its name with the prefix F_.
        QDomDocument document;
        QDomElement root = document.createElement("functions");
        document.appendChild(root);
        QDomElement element = document.createElement("function");
        f->writeDomElement(element);
        root.appendChild(element);
        list.loadFromXml(document.toString(), false);
        QVERIFY(list.channelByName("F_approval"));
        const QString command = QStringLiteral("echo approved-by-the-dialog");

        bool noteShown = false;
        // Armed before editChannelByName, which returns only once the dialog has closed. The
        // locals captured by reference are therefore still alive when the lambda runs.
        functionDialogWhenModal([&](FunctionDialog* dialog) {
            dialog->operatorSelector->setCurrentIndex(4);
            dialog->shellCommandField->setText(command);
            noteShown = dialog->form->isRowVisible(dialog->shellCommandNote);
            functionDialogClick(dialog, QDialogButtonBox::Cancel);
        });
        list.editChannelByName("F_approval");
        QVERIFY(noteShown);
        QCOMPARE(list.channelByName("F_approval")->operatorId, 2);
        QCOMPARE(list.channelByName("F_approval")->shellScript, QString());
        QVERIFY(!ShellCommandApprovals::isApproved(command));

        functionDialogWhenModal([&](FunctionDialog* dialog) {
            dialog->operatorSelector->setCurrentIndex(4);
            dialog->shellCommandField->setText(command);
            functionDialogClick(dialog, QDialogButtonBox::Ok);
        });
        list.editChannelByName("F_approval");
        // The function is looked up by name again after each edit instead of being held in a
        // pointer, because OK puts the edited copy in the list.
        QCOMPARE(list.channelByName("F_approval")->operatorId, 4);
        QCOMPARE(list.channelByName("F_approval")->shellScript, command);
        QVERIFY(ShellCommandApprovals::isApproved(command));

        // Dropping the settings object stands in for a restart: the approval must now come from
        // what was stored, not from memory. A new dialog on the approved command then has no
        // reason to show its note.
        MySettings::destroyInstance();
        QVERIFY(ShellCommandApprovals::isApproved(command));
        FunctionDialog again(nullptr, list.channelByName("F_approval"));
        QVERIFY(!again.form->isRowVisible(again.shellCommandNote));
    }
};

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
VARNIX_TEST_MAIN(TestFunctionDialog)
#include "tst_functiondialog.moc"
