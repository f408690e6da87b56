/*
 * Drives the UDS channel dialog through its own widgets and checks what reaches the channel. Edits
 * are written to the channel while the dialog is open; OK checks the name and keeps them, and
 * Cancel puts the old values back. The quantity, the input unit and the vehicle parameter override
 * depend on each other, and two tests follow a change from one to the next. Another test opens the
 * dialog from a table model, where an accepted edit becomes one undo step.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/UDSChannel.h"
#include "can/UDSChannelDialog.h"
#include "can/UDSChannelModel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "tables/ChannelSetupWidget.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Clicking the real button takes the same path as a user, including the dialog's own checks before
// it closes.
void udsClick(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

// The form is nested directly in the dialog's main layout. Searching direct children only keeps
// forms deeper inside from being found instead.
QFormLayout* udsForm(QDialog& dialog)
{
    return dialog.layout()->findChild<QFormLayout*>(QString(), Qt::FindDirectChildrenOnly);
}

// The editor of the form row whose label reads `label`.
QWidget* udsRowEditor(QDialog& dialog, const QString& label)
{
    QFormLayout* form = udsForm(dialog);
    for (int row = 0; row < form->rowCount(); ++row) {
        // Spanning rows, such as the separator and the buttons, have no label item, so the pointer
        // must be checked before use. If no label matches exactly, the result is null.
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        if (text && text->text() == label)
            return form->itemAt(row, QFormLayout::FieldRole)->widget();
    }
    return nullptr;
}

// The caller owns the channel and the dialog gets only a raw pointer. Tests declare the channel
// before the dialog, so that it is destroyed after it. The command "010C" gives them a known value
// to compare with after an edit or a cancel.
std::unique_ptr<UDSChannel> udsChannelNamed(const QString& name)
{
    auto channel = std::make_unique<UDSChannel>();
    channel->setName(name);
    channel->parameters.command = "010C";
    return channel;
}

} // namespace

class TestUdsChannelDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QLocale::setDefault(QLocale::c());
        MySettings::instance();
        Units::init();
        // Has to run before the tests, since they ask channels for the channel behind a vehicle
        // parameter to learn its quantity.
        channels.initChannels();
    }

    void layout()
    {
        auto channel = udsChannelNamed(QStringLiteral("rpm"));
        UDSChannelDialog dialog(nullptr, channel.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("UDS Channel"));
        QCOMPARE(dialog.width(), 1000);
        // The mask leaves out the vertical bits, so only the horizontal alignment is fixed here.
        QCOMPARE(udsForm(dialog)->labelAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        // Labels and tooltips in the order of the form. The labels are later compared as a whole
        // list, so a row added, removed or moved in the dialog has to be changed here too.
        const QList<QPair<QString, QString>> rows{
            {"Name", ""},
            {"Command", "Typically service mode and channel id /  SID and PID\nRoad speed example: 010D"},
            {"Header", "Leave empty for automatic header"},
            {"Start commands", "separate with ','"},
            {"Stop commands", "separate with ','"},
            {"Equation", "First data byte: A, second: B etc.\nEngine speed example: (A*256+B)/4"},
            {"Support bit", ""},
            {"Input unit", ""},
            {"Priority group", ""},
            {"Vehicle Parameter override", ""},
        };
        QStringList labels;
        QFormLayout* form = udsForm(dialog);
        // Rows without a label are passed over, which leaves the separator and the button row out
        // of the list.
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
                if (auto* label = qobject_cast<QLabel*>(item->widget()))
                    labels.append(label->text());
        QStringList expected;
        for (const auto& row : rows) {
            expected.append(row.first);
            QWidget* editor = udsRowEditor(dialog, row.first);
            QVERIFY2(editor, qPrintable(row.first));
            QCOMPARE(editor->toolTip(), row.second);
        }
        QCOMPARE(labels, expected);
        // Separator after the name, buttons last and spanning.
        QCOMPARE(form->itemAt(1, QFormLayout::SpanningRole) != nullptr, true);
        QCOMPARE(form->itemAt(form->rowCount() - 1, QFormLayout::SpanningRole)->widget(), dialog.buttonBox);
        QCOMPARE(dialog.nameEdit, udsRowEditor(dialog, "Name"));
        QVERIFY(dialog.setupWidget);
        QVERIFY(dialog.setupWidget->quantityEditor()->isEnabled());

        auto* priority = qobject_cast<QComboBox*>(udsRowEditor(dialog, "Priority group"));
        // The entries have indexes 0 to 12, and the index is the group number, as
        // pictureWithOverride shows with group 6.
        QCOMPARE(priority->count(), 13);
        QCOMPARE(priority->itemText(12), QStringLiteral("1/1000"));
        auto* override = qobject_cast<QComboBox*>(udsRowEditor(dialog, "Vehicle Parameter override"));
        // Entry 0 is "-" for no override, which moves the parameters up by one: id 5 is at index
        // 6.
        QCOMPARE(override->count(), 24);
        QCOMPARE(override->currentText(), QStringLiteral("-"));
    }

    void supportBit()
    {
        auto channel = udsChannelNamed(QStringLiteral("sb"));
        UDSChannelDialog dialog(nullptr, channel.get());
        auto* box = qobject_cast<QSpinBox*>(udsRowEditor(dialog, "Support bit"));
        QVERIFY(box);
        // The minimum, -1, is shown as a word instead of a number. The other values, 0 to 7, are
        // the bits of one byte.
        QCOMPARE(box->text(), QStringLiteral("Disabled"));
        QCOMPARE(box->minimum(), -1);
        QCOMPARE(box->maximum(), 7);
        box->setValue(5);
        // The value is in the channel at once, without a click on OK.
        QCOMPARE(channel->parameters.supportBit, 5);
    }

    // An override sets the parameter's quantity and locks it; "-" unlocks it. The
    // input unit follows the quantity.
    void overrideLocksQuantity()
    {
        auto channel = udsChannelNamed(QStringLiteral("iat"));
        // Set before the dialog is built, so the constructor itself has to apply the override and
        // lock the editors.
        channel->parameters.vehicleParamId = 5;
        const int quantity = int(channels.getVehicleParameterChannel(5)->setup->unitType);
        // If both quantities were equal from the start, the checks below would pass even if the
        // override did nothing.
        QVERIFY(quantity != int(channel->setup->unitType));
        UDSChannelDialog dialog(nullptr, channel.get());
        QComboBox* override = dialog.vehicleParameterEditor();
        QCOMPARE(override->currentIndex(), 6);
        QCOMPARE(override->currentData().toInt(), 5);
        QCOMPARE(int(dialog.setupWidget->quantityEditor()->quantity()), quantity);
        QVERIFY(!dialog.setupWidget->quantityEditor()->isEnabled());
        QVERIFY(!dialog.setupWidget->labelsEditor()->isEnabled());
        QCOMPARE(int(channel->setup->unitType), quantity);
        QCOMPARE(channel->parameters.vehicleParamId, 5);

        // Carries out the setup widget's waiting changes now, so the test need not wait before it
        // looks at the input unit.
        dialog.setupWidget->applyPendingChanges();
        QCOMPARE(int(dialog.inputUnitEditor()->getQuantity()), quantity);
        QCOMPARE(channel->parameters.inputUnit, Units::defaultUnit(quantity));

        override->setCurrentIndex(0);
        QCOMPARE(channel->parameters.vehicleParamId, -1);
        QVERIFY(dialog.setupWidget->quantityEditor()->isEnabled());
        // Removing the override only unlocks the editor. The quantity it had set stays and is not
        // turned back to the earlier one.
        QCOMPARE(int(channel->setup->unitType), quantity);
    }

    // A new quantity refills the unit box and selects its default unit. A setup change that leaves
    // the quantity alone must not reset a unit the user has chosen.
    void quantityChangeRefillsInputUnit()
    {
        auto channel = udsChannelNamed(QStringLiteral("unit"));
        UDSChannelDialog dialog(nullptr, channel.get());
        UnitComboBox* unitBox = dialog.inputUnitEditor();
        dialog.setupWidget->quantityEditor()->setQuantity(QuantityRotationalSpeed);
        dialog.setupWidget->applyPendingChanges();
        QCOMPARE(unitBox->getQuantity(), QuantityRotationalSpeed);
        QCOMPARE(unitBox->count(), Units::unitNames(QuantityRotationalSpeed).size());
        QCOMPARE(channel->parameters.inputUnit, Units::defaultUnit(QuantityRotationalSpeed));

        const Unit* other = nullptr;
        // Looks for a unit other than the default, since choosing the default again would not show
        // that the box writes to the channel. If several qualify, the last one is used.
        for (const QString& name : Units::unitNames(QuantityRotationalSpeed))
            if (Units::getUnit(QuantityRotationalSpeed, name) != Units::defaultUnit(QuantityRotationalSpeed))
                other = Units::getUnit(QuantityRotationalSpeed, name);
        QVERIFY(other);
        unitBox->setCurrentText(other->name);
        QCOMPARE(channel->parameters.inputUnit, other);
        // A setup change that keeps the quantity leaves the chosen unit.
        dialog.setupWidget->decimalsEditor()->setValue(3);
        dialog.setupWidget->applyPendingChanges();
        QCOMPARE(channel->parameters.inputUnit, other);
    }

    void okNeedsName()
    {
        auto channel = udsChannelNamed(QStringLiteral("name"));
        UDSChannelDialog dialog(nullptr, channel.get());
        dialog.usedNames = {QStringLiteral("taken")};
        // The dialog must be shown, or the isVisible() checks could not tell a refused OK from a
        // dialog that was never open.
        dialog.show();
        // Created before the first click, so that the messages of both refused attempts are caught
        // and counted.
        MessageCapture capture;
        dialog.nameEdit->clear();
        udsClick(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.isVisible());
        QCOMPARE(capture.lastText(), QStringLiteral("Name cannot be empty"));
        dialog.nameEdit->setText(QStringLiteral("taken"));
        udsClick(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.isVisible());
        QCOMPARE(capture.errorCount(), 2);
        // An equation with unclosed brackets does not stop OK; the dialog is accepted as soon as
        // the name is neither empty nor taken.
        dialog.parameters->equation = QStringLiteral("((A");
        dialog.nameEdit->setText(QStringLiteral("fresh"));
        udsClick(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(channel->name(), QStringLiteral("fresh"));
    }

    void cancelRestores()
    {
        auto channel = udsChannelNamed(QStringLiteral("cancel"));
        UDSChannelDialog dialog(nullptr, channel.get());
        dialog.show();
        auto* command = qobject_cast<QLineEdit*>(udsRowEditor(dialog, "Command"));
        command->setText(QStringLiteral("0105"));
        // The edit reaches the channel before any button is pressed, so Cancel has to restore the
        // old command and can't merely drop the new one.
        QCOMPARE(channel->parameters.command, QByteArray("0105"));
        udsClick(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(channel->parameters.command, QByteArray("010C"));
    }

    // Editing a row of a table: the dialog edits a copy; OK makes one undoable edit.
    void tableEdit()
    {
        UDSChannelModel model(false);
        model.loadFromXml(QStringLiteral("<UDSChannels><UDSChannel name=\"a\" command=\"010C\"/>"
                                         "<UDSChannel name=\"b\" command=\"010D\"/></UDSChannels>"),
                          false);
        // editItem() blocks while the modal dialog is open. The timer is set beforehand and fires
        // in the dialog's own event loop, where the lambda fills in the command and presses OK.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<UDSChannelDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The row's own name "a" is not in the list; otherwise OK would refuse an edit that
            // keeps the name.
            QCOMPARE(dialog->usedNames, QStringList{"b"});
            qobject_cast<QLineEdit*>(udsRowEditor(*dialog, "Command"))->setText(QStringLiteral("0111"));
            udsClick(*dialog, QDialogButtonBox::Ok);
        });
        // Kept to show that the edit changes the existing channel and does not replace it, so
        // pointers to it held elsewhere stay valid.
        UDSChannel* channel = model.channelAt(0);
        QVERIFY(model.editItem(0, false));
        QCOMPARE(model.channelAt(0), channel);
        QCOMPARE(channel->parameters.command, QByteArray("0111"));
        // The map is keyed by command, so an edit has to file the channel under its new command as
        // well.
        QCOMPARE(model.commandMap.count(QByteArray("0111")), 1);
        QCOMPARE(model.undoStack.count(), 1);
        model.undoStack.undo();
        QCOMPARE(channel->parameters.command, QByteArray("010C"));
    }

    // A picture of the dialog of a channel with an override (to
    // $VARNIX_SCREENSHOT_DIR for a look by eye): the rows show the channel's
    // values and the locked quantity is the parameter's.
    void pictureWithOverride()
    {
        auto channel = udsChannelNamed(QStringLiteral("Intake air"));
        channel->parameters.command = "010F";
        channel->parameters.equation = QStringLiteral("A-40");
        channel->parameters.priorityGroup = 6;
        channel->parameters.vehicleParamId = 5;
        UDSChannelDialog dialog(nullptr, channel.get());
        // Brings the input unit in line with the override's quantity before the picture is taken.
        dialog.setupWidget->applyPendingChanges();
        dialog.move(0, 0);
        dialog.show();
        // A window that is not yet exposed may not have been painted, so the picture has to wait
        // for it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("udschanneldialog"), &dialog);
        QCOMPARE(dialog.nameEdit->text(), QStringLiteral("Intake air"));
        QCOMPARE(qobject_cast<QLineEdit*>(udsRowEditor(dialog, "Command"))->text(), QStringLiteral("010F"));
        QCOMPARE(qobject_cast<QLineEdit*>(udsRowEditor(dialog, "Equation"))->text(), QStringLiteral("A-40"));
        QCOMPARE(qobject_cast<QComboBox*>(udsRowEditor(dialog, "Priority group"))->currentIndex(), 6);
        // Compares the id stored with the entry, not its index, which is one higher.
        QCOMPARE(dialog.vehicleParameterEditor()->currentData().toInt(), 5);
        const int quantity = int(channels.getVehicleParameterChannel(5)->setup->unitType);
        QCOMPARE(int(dialog.setupWidget->quantityEditor()->quantity()), quantity);
        QVERIFY(!dialog.setupWidget->quantityEditor()->isEnabled());
        QCOMPARE(int(dialog.inputUnitEditor()->getQuantity()), quantity);
    }
};

VARNIX_TEST_MAIN(TestUdsChannelDialog)
#include "tst_udschanneldialog.moc"
