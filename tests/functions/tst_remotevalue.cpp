// The override of a remote value: what it sends while enabled, the channel-only
// operand row and where it keeps its parts.

#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "functions/RemoteValueWidget.h"
#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

// The tests drive the widget through its own parts: check box, value editor and timer. The
// temporary home is shared by all slots, so settings written by one test remain for the later
// ones.
class TestRemoteValue : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    // The home has to exist before the settings store is created, so that the store works inside
    // it and not in the user's own files.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        FunctionsModule::install();
    }

    // Reverse order of the setup: the store goes while its directory is still there.
    void cleanupTestCase()
    {
        MySettings::destroyInstance();
        home.reset();
    }

    // The channel is declared before the widget, so it outlives the argument that refers to it. It
    // has no data at first and reads as NaN, which must not be sent.
    void sendsOnlyNumbersWhileEnabled()
    {
        RunChannel channel(0, QString(), 0, QString(), QuantityUnitless);
        channel.setup->key = QStringLiteral("remote_source");
        channel.setup->filter = 0.0;
        // The setup fields were written directly, so the channel is told about them by hand.
        emit channel.setup->signal_setupChanged();

        RemoteValueWidget widget;
        widget.valueEditor->argument->setChannelSource(&channel, true);
        QVERIFY(std::isnan(widget.valueEditor->argument->getValue()));
        QSignalSpy sent(&widget, &RemoteValueWidget::signal_updateSignal);
        QSignalSpy ticks(widget.tickTimer, &QTimer::timeout);

        widget.enableCheckBox->setChecked(true);
        QVERIFY(widget.tickTimer->isActive());
        QCOMPARE(widget.tickTimer->interval(), 40);
        // Three timeouts prove that the timer really ran; without them, a count of zero sends
        // would say nothing.
        QTRY_VERIFY(ticks.count() >= 3);
        QCOMPARE(sent.count(), 0);

        channel.slot_setData(2.5);
        QTRY_VERIFY(sent.count() >= 1);
        QCOMPARE(sent.first().first().toDouble(), 2.5);
        // The value is sent again on every tick, not just when it changes, so one sample of 2.5
        // leads to several equal signals.
        QTRY_VERIFY(sent.count() >= 3);
        for (const QList<QVariant>& args : sent)
            QCOMPARE(args.first().toDouble(), 2.5);

        widget.enableCheckBox->setChecked(false);
        QVERIFY(!widget.tickTimer->isActive());
    }

    // Calls the tick directly, so no timer or enabled check box is needed. Infinity is held back
    // like NaN, and the following -4.0 shows that the same path does send a finite number.
    void infiniteValueSendsNothing()
    {
        RemoteValueWidget widget;
        widget.valueEditor->argument->setConstant(qInf(), true);
        QSignalSpy sent(&widget, &RemoteValueWidget::signal_updateSignal);
        widget.slot_tick();
        QCOMPARE(sent.count(), 0);
        widget.valueEditor->argument->setConstant(-4.0, true);
        widget.slot_tick();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.first().first().toDouble(), -4.0);
    }

    // After the restriction the operand type is fixed to channel, at index 2, and its selector is
    // hidden. The quantity stays visible as information but cannot be changed.
    void restrictArgumentFixesChannelOperand()
    {
        RemoteValueWidget widget;
        widget.show();
        widget.restrictArgument(QuantitySpeed);
        QCOMPARE(widget.valueEditor->typeSelector->currentIndex(), 2);
        QCOMPARE(widget.valueEditor->typeSelector->currentText(), QStringLiteral("channel"));
        QVERIFY(widget.valueEditor->typeSelector->isHidden());
        QCOMPARE(int(widget.valueEditor->quantitySelector->quantity()), int(QuantitySpeed));
        QVERIFY(!widget.valueEditor->quantitySelector->isEnabled());
    }

    void rows()
    {
        RemoteValueWidget widget;
        auto* form = qobject_cast<QFormLayout*>(widget.layout());
        QVERIFY(form);
        QCOMPARE(form->spacing(), 2);
        // A field that is not in the form has no label; the empty text then fails the comparison
        // instead of crashing on a null pointer.
        auto labelOf = [form](QWidget* field) {
            auto* label = qobject_cast<QLabel*>(form->labelForField(field));
            return label ? label->text() : QString();
        };
        QCOMPARE(labelOf(widget.enableCheckBox), QStringLiteral("Override enable"));
        QCOMPARE(labelOf(widget.valueEditor), QStringLiteral("Override value"));
        QCOMPARE(widget.frameShape(), QFrame::StyledPanel);
        QCOMPARE(widget.frameShadow(), QFrame::Sunken);
    }

    // The object name is the prefix of the keys, so it has to be set before binding. The inner
    // scope destroys the first widget, so the second can get its state only from the store.
    void bindToSettingsKeys()
    {
        {
            RemoteValueWidget widget;
            widget.setObjectName(QStringLiteral("remote_torque"));
            widget.bindToSettings();
            widget.enableCheckBox->setChecked(true);
            widget.valueEditor->setFromTypeKeyAndSourceString(QStringLiteral("constant:7"));
            widget.enableCheckBox->setChecked(false);
            widget.enableCheckBox->setChecked(true);
        }
        MySettings& store = MySettings::instance();
        // The stored number is the check state, where 2 is Qt::Checked, and not a plain 0 or 1.
        QCOMPARE(store.value(QStringLiteral("UserSetting/remote_torque-enable")).toInt(), 2);
        QVERIFY(store.contains(QStringLiteral("UserSetting/remote_torque-argument/type")));

        RemoteValueWidget again;
        again.setObjectName(QStringLiteral("remote_torque"));
        QSignalSpy sent(&again, &RemoteValueWidget::signal_updateSignal);
        again.bindToSettings();
        QVERIFY(again.enableCheckBox->isChecked());
        // Restoring the check mark has to start the timer as a click would, so sending resumes
        // with the stored constant 7.
        QVERIFY(again.tickTimer->isActive());
        QCOMPARE(again.valueEditor->argument->getValue(), 7.0);
        QTRY_VERIFY(sent.count() >= 1);
        QCOMPARE(sent.first().first().toDouble(), 7.0);
    }
};

VARNIX_TEST_MAIN(TestRemoteValue)
#include "tst_remotevalue.moc"
