/*
 * Opens the operand row's value menu and the input channel editor without a user. The menu hook
 * set by pick() returns the wanted action instead of showing a menu, and a polling timer fills in
 * and closes the modal editor. Both must be in place before the context menu slot is called,
 * because the editor's modal loop runs inside that call. The Edit step works on the channel that
 * the New step created.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "devices/DevicesModule.h"
#include "devices/InputChannelDialog.h"
#include "devices/InputChannelsModel.h"
#include "functions/Argument.h"
#include "functions/ArgumentLineEdit.h"
#include "functions/ArgumentWidget.h"
#include "functions/ArgumentWidgetHooks.h"
#include "functions/FunctionsModule.h"
#include "lib/Units.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the input channel editor once it is the active modal window.
void inputDialogWhenModal(QObject* context, std::function<void(InputChannelDialog*)> act)
{
    // The timer has to fire inside the dialog's own event loop, since the code that opened the
    // dialog is blocked until it closes.
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* dialog = qobject_cast<InputChannelDialog*>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that a nested event loop in act cannot run it a second
            // time; deletion is deferred because this lambda is the timer's own slot.
            poll->deleteLater();
            poll->stop();
            act(dialog);
        }
    });
    poll->start(10);
}

} // namespace

// The operand row's "New UI input" and "Edit UI input" on the program-wide input list.
class TestArgumentWidgetInputs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Texts of the enabled actions in the last menu, refilled by the hook at every run.
    QStringList offered;

    void pick(const QString& text)
    {
        ArgumentWidgetHooks::hooks().runMenu.set([this, text](QMenu* menu, const QPoint&) -> QAction* {
            offered.clear();
            QAction* picked = nullptr;
            for (QAction* action : menu->actions()) {
                // Only the offered list looks at the enabled state. A disabled action with the
                // wanted text is still returned, so a test that cares checks offered as well.
                if (action->isEnabled())
                    offered << action->text();
                if (action->text() == text)
                    picked = action;
            }
            return picked;
        });
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // Drops a settings store made earlier, so that the next access creates one inside the
        // temporary home.
        MySettings::destroyInstance();
        Units::init();
        FunctionsModule::install();
        DevicesModule::install();
    }

    void newAndEditInputChannel()
    {
        // Declared before the row, which works on it through a pointer and so must be destroyed
        // first.
        Argument operand;
        operand.quantity = QuantitySpeed;
        operand.setChannelSource(nullptr, false);
        ArgumentWidget row(nullptr, &operand);

        inputDialogWhenModal(this, [](InputChannelDialog* dialog) {
            dialog->nameEdit->setText("knob");
            dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        pick("New UI input");
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QVERIFY(offered.contains("New UI input"));
        // The name typed in the editor gets the prefix I_ in the list: knob becomes I_knob. The
        // editor shows the bare name again when it is reopened below.
        RunChannel* created = InputChannelsModel::programWide()->channelByName("I_knob");
        QVERIFY(created);
        // The new channel takes over the operand's quantity.
        QCOMPARE(created->setup->unitType, QuantitySpeed);
        QCOMPARE(operand.channel, created);
        QCOMPARE(row.valueField->text(), QStringLiteral("I_knob"));

        QString editedName;
        inputDialogWhenModal(this, [&editedName](InputChannelDialog* dialog) {
            editedName = dialog->nameEdit->text();
            dialog->buttonBox->button(QDialogButtonBox::Cancel)->click();
        });
        pick("Edit UI input");
        row.slot_valueContextMenuRequested(QPoint(1, 1));
        QVERIFY(!offered.contains("Edit function"));
        QCOMPARE(editedName, QStringLiteral("knob"));
        QCOMPARE(operand.channel, created);
        // The hook captures this test object, so it is taken out once the menus are done.
        ArgumentWidgetHooks::hooks().runMenu.reset();
    }
};

VARNIX_TEST_MAIN(TestArgumentWidgetInputs)
#include "tst_argumentwidgetinputs.moc"
