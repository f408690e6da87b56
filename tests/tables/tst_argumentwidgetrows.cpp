/*
 * Tests the operand row with real widgets, both inside the rows of a ParameterEditorManager and
 * standing alone. The setup installs the modules and swaps the input channel table for one that
 * knows a single logic channel, gate; the cleanup puts the old table back. Each test builds its
 * own Argument, acts on the row and then checks that operand and row agree. The last two tests
 * open modal dialogs, which block the calling line, so a timer started beforehand operates the
 * dialog from inside its event loop.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "channels/UserChannelTable.h"
#include "functions/Argument.h"
#include "functions/ArgumentLineEdit.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"
#include "functions/ArgumentWidgetHooks.h"
#include "functions/Function.h"
#include "tables/ArgumentWidgetChoosers.h"
#include "tables/FunctionDialog.h"
#include "tables/FunctionsModel.h"
#include "tables/ParameterEditorManager.h"
#include "tables/SelectionDialog.h"
#include "tables/TablesModule.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFormLayout>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <utility>

// The operand row inside the parameter-editor rows and with the shared chooser.
class TestArgumentWidgetRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // The installed table's functions hold a plain pointer to this channel, so it must live until
    // the old table is back.
    std::unique_ptr<RunChannel> gate;
    UserChannelTable_t savedInputs;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        FunctionsModule::install();
        TablesModule::install();
        gate = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityLogic);
        gate->setup->key = QStringLiteral("I_gate");
        gate->setup->unitType = QuantityLogic;
        UserChannelTable_t table;
        RunChannel* channel = gate.get();
        table.channelByKey.set(
            [channel](const QString& key) { return key == channel->setup->key ? channel : nullptr; });
        // A negative quantity means no filter: -1 and QuantityLogic both give the gate, while
        // QuantitySpeed gives an empty list.
        table.channelsOfType.set([channel](int quantity) {
            return quantity < 0 || quantity == QuantityLogic ? QList<RunChannel*>{channel} : QList<RunChannel*>{};
        });
        // Installs the new table and keeps the old one in a single step.
        savedInputs = std::exchange(Channels::userChannelTable(UserChannelKind::InputChannels), table);
    }

    // Runs before the test object and its gate are destroyed, so the global table is not left
    // pointing at a deleted channel.
    void cleanupTestCase() { Channels::userChannelTable(UserChannelKind::InputChannels) = savedInputs; }

    void argumentRowEditsTheOperand()
    {
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;
        Argument operand;
        operand.quantity = QuantitySpeed;
        const QStringList units = Units::unitNames(QuantitySpeed);
        operand.unit = Units::getUnit(QuantitySpeed, units.last());
        // One third has no finite decimal form. If the row wrote its displayed text back to the
        // operand, the value would change and the comparison after the wait would fail.
        operand.setConstant(1.0 / 3.0, false);

        auto* row = qobject_cast<ArgumentWidget*>(manager.addArgumentEditor(&operand));
        QVERIFY(row);
        QCOMPARE(row->argument, &operand);
        QCOMPARE(row->quantitySelector->quantity(), QuantitySpeed);
        QCOMPARE(row->unitSelector->getUnit(), operand.unit);
        // Lets the event loop run, so that queued updates from building the row take effect before
        // the check.
        QTest::qWait(5);
        QCOMPARE(operand.value, 1.0 / 3.0);

        // Created after the row has settled, so only signals caused by the edit are counted.
        QSignalSpy changed(&manager, &ParameterEditorManager::signal_parametersChanged);
        row->valueField->setText("2");
        // The typed number is in the operand's unit while value is in SI, hence the conversion of
        // the expected result.
        QCOMPARE(operand.value, operand.unit->toSI(2.0));
        QVERIFY(changed.count() > 0);

        // Must bring back the full one third rather than a rounded text, and the field has to
        // follow the operand.
        manager.slot_restoreBackups();
        QCOMPARE(operand.value, 1.0 / 3.0);
        QCOMPARE(operand.quantity, int(QuantitySpeed));
        QCOMPARE(row->valueField->text(), operand.getDisplaySourceString());
    }

    void logicRowKeepsTheGateBinding()
    {
        QWidget parent;
        auto* form = new QFormLayout(&parent);
        ParameterEditorManager manager(&parent);
        manager.formLayout = form;
        Argument operand; // as read from a file without a quantity
        operand.setChannelSource(gate.get(), false);
        // Confirms the starting point: the operand is unitless although its channel is a logic
        // one. The row has to show the logic quantity without dropping the channel.
        QCOMPARE(operand.quantity, int(QuantityUnitless));

        auto* row = qobject_cast<ArgumentWidget*>(manager.addLogicChannelEditor("Gate", &operand));
        QVERIFY(row);
        QTest::qWait(5);
        QCOMPARE(row->typeSelector->currentIndex(), int(ArgumentChannel));
        // isVisible() would be false for every child here because the parent is never shown, so it
        // could not prove that this selector was hidden.
        QVERIFY(row->typeSelector->isHidden());
        QVERIFY(row->quantitySelector->isHidden());
        QCOMPARE(row->quantitySelector->quantity(), QuantityLogic);
        QCOMPARE(operand.channel, gate.get());
        QCOMPARE(row->valueField->text(), QStringLiteral("I_gate"));
    }

    void sharedChooserBindsTheSelectedChannel()
    {
        Argument operand;
        operand.quantity = QuantityLogic;
        // Starts with no channel bound, so the final comparison can pass only through the chooser.
        operand.setChannelSource(nullptr, false);
        ArgumentWidget row(nullptr, &operand);
        QString title;
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&title, poll] {
            auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
            // A tick may come before the dialog is up; the next one tries again. Once it is found,
            // the timer stops first, so that no later tick handles the dialog twice.
            if (!dialog)
                return;
            poll->stop();
            title = dialog->windowTitle();
            auto* view = dialog->findChild<QTableView*>();
            // Row 0 has to be the gate, the one input channel offered for QuantityLogic.
            view->setCurrentIndex(view->model()->index(0, 0));
            dialog->slot_acceptDialog();
        });
        poll->start(10);
        emit row.valueField->signal_mouseDoubleClicked();
        delete poll;
        QCOMPARE(title, QStringLiteral("Select Item"));
        QCOMPARE(operand.channel, gate.get());
        QCOMPARE(row.valueField->text(), QStringLiteral("I_gate"));
    }

    // "New function" from the menu: the function editor opens on a new function
    // of the row's quantity, and the accepted function becomes the operand's channel.
    void newFunctionFromTheMenuIsBound()
    {
        Argument operand;
        operand.quantity = QuantitySpeed;
        operand.setChannelSource(nullptr, false);
        ArgumentWidget row(nullptr, &operand);
        // Picks the entry by its text instead of opening the menu. If the entry is missing,
        // nullptr is returned and the checks at the end fail.
        ArgumentWidgetHooks::hooks().runMenu.set([](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String("New function"))
                    return action;
            return nullptr;
        });
        // Differs from the expected quantity, so the test also fails when the editor never opens.
        Quantity editedQuantity = QuantityNone;
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&editedQuantity, poll] {
            auto* dialog = qobject_cast<FunctionDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            // Read while the dialog is still open, because clicking Ok ends it.
            editedQuantity = dialog->function->setup->unitType;
            dialog->nameField->setText("created");
            dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        poll->start(10);
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        delete poll;
        // Reset before the checks: a failing QCOMPARE leaves the function at once and would keep
        // this menu hook for whatever runs next.
        ArgumentWidgetHooks::hooks().runMenu.reset();
        QCOMPARE(editedQuantity, QuantitySpeed);
        // The lookup in the global model shows that the function was added there and not merely
        // bound to the operand. The name "created" is found under the key "F_created".
        Function* created = FunctionsModel::global().channelByName("F_created");
        QVERIFY(created);
        QCOMPARE(operand.channel, created);
        QCOMPARE(row.valueField->text(), QStringLiteral("F_created"));
    }
};

VARNIX_TEST_MAIN(TestArgumentWidgetRows)
#include "tst_argumentwidgetrows.moc"
