/*
 * Opens the channel setup dialog on a real ChannelSetup and checks what the setup holds once the
 * dialog has gone. Edits made in the embedded widget reach the setup while the dialog is open, so
 * OK has to leave them there and the other ways of closing have to put the old values back. The
 * tests therefore build a setup with known values, edit through the widget, close the dialog and
 * compare. The last test reaches the same dialog through the editor hook on ChannelSetupModel.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "lib/Units.h"
#include "tables/ChannelSetupDialog.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/TablesModule.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The values differ from those editSeveral() writes, for example decimals 1 against 4 and filter
// 0.2 against 1.5, so a kept edit and a restored value cannot be confused.
std::unique_ptr<ChannelSetup> makeDialogSetup()
{
    auto setup = std::make_unique<ChannelSetup>();
    setup->key = QStringLiteral("engineSpeed");
    setup->displayName = QStringLiteral("Engine speed");
    setup->slot_setQuantity(QuantityRotationalSpeed);
    setup->decimals = 1;
    setup->filter = 0.2;
    setup->color = QColor(10, 20, 30);
    setup->alarmDelay = 2.0;
    setup->warningHigh = 600.0;
    setup->comment = QStringLiteral("note");
    return setup;
}

// The dialog owns the returned widget, so the pointer is good only while the dialog exists. The
// result is null if the dialog has no such child.
ChannelSetupWidget* widgetOf(QDialog& dialog)
{
    return dialog.findChild<ChannelSetupWidget*>();
}

// Edits several fields, two of them twice.
void editSeveral(ChannelSetupWidget* widget)
{
    // The field is written twice because a restore must return to the value before the first edit,
    // "Engine speed", and not to "First".
    widget->displayNameEditor()->setText(QStringLiteral("First"));
    widget->displayNameEditor()->setText(QStringLiteral("Second"));
    widget->decimalsEditor()->setValue(3);
    widget->decimalsEditor()->setValue(4);
    widget->filterEditor()->setValue(1.5);
    // The limit is given in rad/s but shown in RPM. The decimals are already 4 here, so 700 rad/s
    // appears as about 6684.5076, and closing() compares it with a tolerance.
    widget->warningHighEditor()->slot_setValueSI(700.0);
    widget->autorangeMaxEditor()->setChecked(false);
    widget->commentEditor()->setPlainText(QStringLiteral("changed"));
}

} // namespace

// Qt Test runs the private slots as tests and takes their rows from the slot of the same name
// ending in _data. Setups are declared before their dialogs, so they are destroyed after them.
class TestChannelSetupDialog : public QObject
{
    Q_OBJECT

private:
    // A member, so that it lasts as long as the tests and not just through initTestCase().
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        // The C locale fixes the decimal point, so number texts do not depend on the machine
        // running the test.
        QLocale::setDefault(QLocale::c());
        MySettings::instance();
        Units::init();
        ChannelSetupDescriptor::init();
    }

    void titleAndWidth_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::newRow("with display name") << "Engine speed";
        QTest::newRow("empty display name") << QString();
    }

    // The title is built from the key: both rows expect "Configure engineSpeed", whatever the
    // display name is.
    void titleAndWidth()
    {
        QFETCH(QString, displayName);
        auto setup = makeDialogSetup();
        setup->displayName = displayName;
        ChannelSetupDialog dialog(setup.get(), nullptr, true, false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configure engineSpeed"));
        QCOMPARE(dialog.width(), 400);
        QVERIFY(widgetOf(dialog));
        QVERIFY(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        QVERIFY(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("kept");
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted) << true;
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected) << false;
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected) << false;
        QTest::newRow("close button") << "close" << int(QDialog::Rejected) << false;
    }

    void closing()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, kept);
        auto setup = makeDialogSetup();
        // A copy taken before any edit supplies the expected values for the ways of closing that
        // discard the edits.
        const ChannelSetup before(*setup);
        QStringList announcedNames;
        // Recording the name at the moment of the signal shows both how often users were told and
        // which state they saw.
        connect(setup.get(), &ChannelSetup::signal_setupChanged, this, [&]() { announcedNames << setup->displayName; });
        {
            // The inner block destroys the dialog before the setup is checked, so an announcement
            // made during destruction is counted too.
            ChannelSetupDialog dialog(setup.get(), nullptr, true, false);
            dialog.show();
            // The window must really be on screen first, or the later check that it is no longer
            // visible would prove nothing.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            editSeveral(widgetOf(dialog));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            if (how == QLatin1String("ok"))
                buttons->button(QDialogButtonBox::Ok)->click();
            else if (how == QLatin1String("cancel"))
                buttons->button(QDialogButtonBox::Cancel)->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            QCOMPARE(dialog.result(), result);
            QVERIFY(!dialog.isVisible());
        }
        if (kept) {
            QCOMPARE(setup->displayName, QStringLiteral("Second"));
            QCOMPARE(setup->decimals, 4);
            QCOMPARE(setup->filter, 1.5);
            VARNIX_FUZZY_COMPARE_D(setup->warningHigh, 700.0, 1e-6); // shown in RPM with 4 decimals
            QVERIFY(!setup->autorangeMax);
            QCOMPARE(setup->comment, QStringLiteral("changed"));
        } else {
            QCOMPARE(setup->displayName, before.displayName);
            QCOMPARE(setup->decimals, before.decimals);
            QCOMPARE(setup->filter, before.filter);
            QCOMPARE(setup->warningHigh, before.warningHigh);
            QCOMPARE(setup->autorangeMax, before.autorangeMax);
            QCOMPARE(setup->comment, before.comment);
            QCOMPARE(setup->unit, before.unit);
        }
        // Closing quickly still tells the setup's users once, with the final values.
        QCOMPARE(announcedNames, QStringList{kept ? QStringLiteral("Second") : before.displayName});
    }

    void analysisSetupHidesLiveRows()
    {
        auto setup = makeDialogSetup();
        ChannelSetupDialog dialog(setup.get(), nullptr, false, true);
        ChannelSetupWidget* widget = widgetOf(dialog);
        const QList<QWidget*> liveOnly{widget->colorEditor(), widget->alarmDelayEditor(), widget->samplingEditor(),
                                       widget->alarmGateEditor()};
        // The dialog is never shown in this test, so isVisible() would be false for every editor;
        // isRowShown() asks about the form row itself.
        for (QWidget* editor : liveOnly)
            QVERIFY(!widget->isRowShown(editor));
        QVERIFY(!widget->hideEditor()->isEnabled());
        QCOMPARE(widget->hideEditor()->isChecked(), setup->hide);
        // The quantity stays locked here; the display unit can still be chosen.
        QVERIFY(!widget->quantityEditor()->isEnabled());
        QVERIFY(widget->unitEditor()->isEnabled());
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // Accepting the dialog must leave the values behind the hidden rows as they were.
        QCOMPARE(setup->color, QColor(10, 20, 30));
        QCOMPARE(setup->alarmDelay, 2.0);
    }

    void registeredAsTheSetupEditor()
    {
        // Clearing the hook first means that isSet() below can only be true because of install().
        // The earlier editor is put back at the end.
        const auto previous = ChannelSetupModel::setupEditor().set({});
        TablesModule::install();
        QVERIFY(ChannelSetupModel::setupEditor().isSet());
        auto setup = makeDialogSetup();
        QString title;
        bool hideEnabled = false;
        // The editor call below blocks in a modal loop, so the closing action must be queued
        // before it. If no such dialog is up when the timer fires, the title stays empty and the
        // comparison fails.
        QTimer::singleShot(100, [&]() {
            auto* dialog = qobject_cast<ChannelSetupDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            hideEnabled = widgetOf(*dialog)->hideEditor()->isEnabled();
            widgetOf(*dialog)->displayNameEditor()->setText(QStringLiteral("Edited"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        ChannelSetupModel::setupEditor()(setup.get(), true, false);
        QCOMPARE(title, QStringLiteral("Configure engineSpeed"));
        QVERIFY(hideEnabled);
        // The name was changed to "Edited" inside the dialog, so this shows that Cancel also
        // reverts when the dialog comes from the hook.
        QCOMPARE(setup->displayName, QStringLiteral("Engine speed"));
        ChannelSetupModel::setupEditor().set(previous);
    }
};

VARNIX_TEST_MAIN(TestChannelSetupDialog)
#include "tst_channelsetupdialog.moc"
