/*
 * Tests the form that edits a ChannelSetup, and the two-tab list of live and analysis setups. An
 * edit in the form changes the setup at once, while signal_setupChanged is held back until edits
 * have paused for ChangeDelayMs, or until applyPendingChanges() or the destructor sends it early.
 * Many tests therefore look at the setup's fields directly and use a signal spy only where the
 * announcement matters. The quantity decides which rows and editors can be used, and the setup
 * should outlive the widget; one test covers the opposite order.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "lib/Units.h"
#include "tables/ChannelSetupList.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"
#include "widgets/tableview/MyTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Limits that are switched off are stored as infinity: negative for a low limit, positive for a
// high one.
constexpr double inf = std::numeric_limits<double>::infinity();

// Filter, decimals and sampling get non-zero values, so a test can see when the widget forces them
// to 0.
std::unique_ptr<ChannelSetup> makeSetup(Quantity quantity, quint32 flags = 0)
{
    auto setup = std::make_unique<ChannelSetup>();
    setup->key = QStringLiteral("F_test");
    setup->displayName = QStringLiteral("Test");
    // Set before filter, decimals and sampling, so that the values assigned below have the last
    // word.
    setup->slot_setQuantity(quantity);
    setup->flags = flags;
    setup->filter = 0.5;
    setup->decimals = 2;
    setup->sampling = 1;
    return setup;
}

// Collects the labels in row order. Hidden rows are still part of the form layout, so their labels
// are returned as well.
QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    auto* form = widget->findChild<QFormLayout*>();
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
        // A row without a widget in the label column, such as one spanning both columns, is left
        // out.
        if (item && item->widget())
            texts << qobject_cast<QLabel*>(item->widget())->text();
    }
    return texts;
}

} // namespace

// Most tests here never show the widget, so they ask isRowShown() or isHidden(), which report what
// the form has decided, and not isVisible(), which would be false throughout.
class TestChannelSetupWidget : public QObject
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
        ChannelSetupDescriptor::init();
    }

    // The two flags are separate: the result screen locks the hide box as the analysis plot does,
    // but still shows the live rows.
    void rowsAndModes_data()
    {
        QTest::addColumn<bool>("hideEditable");
        QTest::addColumn<bool>("analyze");
        QTest::newRow("live table") << true << false;
        QTest::newRow("analysis plot") << false << true;
        QTest::newRow("result screen") << false << false;
    }

    void rowsAndModes()
    {
        QFETCH(bool, hideEditable);
        QFETCH(bool, analyze);
        auto setup = makeSetup(QuantityPower);
        // Set to true so the check below proves that the box shows the setup's value even when it
        // cannot be edited.
        setup->hide = true;
        ChannelSetupWidget widget(setup.get(), nullptr, hideEditable, analyze);
        const QStringList labels = labelTexts(&widget);
        QStringList expected{"Display name",    "Quantity",   "Labels",   "Group ID",
                             "Hide in lists",   "Decimals",   "Color",    "Range",
                             "Auto min span",   "Warning",    "Alarm",    "Alarm delay [s]",
                             "Alarm/war. gate", "Filter [s]", "Sampling", "Comment"};
        // The same 16 labels are expected in all three modes, because a mode hides rows without
        // removing them.
        QCOMPARE(labels, expected);
        QCOMPARE(widget.hideEditor()->isEnabled(), hideEditable);
        QVERIFY(widget.hideEditor()->isChecked());
        QVERIFY(!widget.isRowShown(widget.groupIdEditor()));
        QVERIFY(!widget.groupIdEditor()->isEnabled());
        const QList<QWidget*> liveOnly{widget.colorEditor(), widget.alarmDelayEditor(), widget.alarmGateEditor(),
                                       widget.samplingEditor()};
        for (QWidget* editor : liveOnly)
            QCOMPARE(widget.isRowShown(editor), !analyze);
        QVERIFY(!widget.quantityEditor()->isEnabled());
        QVERIFY(!widget.labelsEditor()->isEnabled());
        // The quantity and the labels start out locked in all three modes and open only through
        // this call.
        widget.setQuantityEditable(true);
        QVERIFY(widget.quantityEditor()->isEnabled());
        QVERIFY(widget.labelsEditor()->isEnabled());
        QVERIFY(widget.unitEditor()->isEnabled());
        QCOMPARE(widget.minSpanEditor()->specialValueText(), QStringLiteral("Disabled"));
        QCOMPARE(widget.filterEditor()->toolTip(), QStringLiteral("Low pass filter time constant"));
        QCOMPARE(widget.alarmGateEditor()->toolTip(),
                 QStringLiteral("Check for alarms and warnings only if this channel is true"));
        QVERIFY(widget.labelsEditor()->toolTip().contains(QStringLiteral("8=Oil press errorExample enum labels")));
    }

    void discreteQuantities_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("labelsShown");
        QTest::newRow("bitfield") << int(QuantityBitfield) << true;
        QTest::newRow("enumerated") << int(QuantityEnumerated) << true;
        QTest::newRow("logic") << int(QuantityLogic) << false;
        QTest::newRow("integer") << int(QuantityInteger) << false;
    }

    // Starts from an analog quantity and picks a discrete one. That must force filter 0.5,
    // decimals 2 and sampling 1 to 0 in the setup and lock their editors, since the new kind has
    // no use for them.
    void discreteQuantities()
    {
        QFETCH(int, quantity);
        QFETCH(bool, labelsShown);
        auto setup = makeSetup(QuantityPower);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        widget.setQuantityEditable(true);
        QVERIFY(!widget.isRowShown(widget.labelsEditor()));
        widget.quantityEditor()->setQuantity(quantity);
        QCOMPARE(int(setup->unitType), quantity);
        QCOMPARE(widget.isRowShown(widget.labelsEditor()), labelsShown);
        // isHidden() is true only for a widget that was hidden explicitly, so it works although
        // the form itself is not on screen.
        QVERIFY(widget.unitEditor()->isHidden());
        QCOMPARE(setup->filter, 0.0);
        QCOMPARE(setup->decimals, 0);
        QCOMPARE(setup->sampling, 0);
        QVERIFY(!widget.filterEditor()->isEnabled());
        QVERIFY(!widget.decimalsEditor()->isEnabled());
        QVERIFY(!widget.samplingEditor()->isEnabled());

        // Back to an analog quantity: everything editable again.
        widget.quantityEditor()->setQuantity(QuantityPressure);
        QVERIFY(!widget.unitEditor()->isHidden());
        QVERIFY(widget.decimalsEditor()->isEnabled());
        QVERIFY(widget.samplingEditor()->isEnabled());
    }

    // Opening the form on a discrete setup corrects its fields, but nobody edited anything, so no
    // announcement may follow.
    void constructionOnDiscreteSetupWritesSilently()
    {
        auto setup = makeSetup(QuantityEnumerated);
        // The spy is connected before the widget is built, so a signal sent from the constructor
        // would be caught.
        QSignalSpy announced(setup.get(), &ChannelSetup::signal_setupChanged);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        QCOMPARE(setup->filter, 0.0);
        QCOMPARE(setup->decimals, 0);
        QCOMPARE(setup->sampling, 0);
        QVERIFY(!widget.isChangePending());
        // Waits longer than the announcement delay, so that a timer started during construction
        // would have fired by now.
        QTest::qWait(ChannelSetupWidget::ChangeDelayMs + 100);
        QCOMPARE(announced.count(), 0);
    }

    void kindFlagsAndSampling_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<int>("sampling");
        QTest::newRow("input channel") << quint32(UserInputChannel) << 0;
        QTest::newRow("engine dyno built-in") << quint32(EngineDyno) << 1;
        QTest::newRow("vehicle dyno built-in") << quint32(VehicleDyno) << 1;
    }

    // The setup starts with sampling 1. An input channel is forced to 0 and the built-in dyno
    // channels keep 1; in these three cases the user cannot change it.
    void kindFlagsAndSampling()
    {
        QFETCH(quint32, flags);
        QFETCH(int, sampling);
        auto setup = makeSetup(QuantityPower, flags);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        QCOMPARE(setup->sampling, sampling);
        QCOMPARE(widget.samplingEditor()->currentIndex(), sampling);
        QVERIFY(!widget.samplingEditor()->isEnabled());
    }

    // A setup whose owner fixed its filter (the time channels) keeps the filter
    // editor disabled whatever the quantity and the sampling say.
    void fixedFilterStaysDisabled_data()
    {
        QTest::addColumn<bool>("analyzeMode");
        QTest::newRow("live") << false;
        QTest::newRow("analysis") << true;
    }

    void fixedFilterStaysDisabled()
    {
        QFETCH(bool, analyzeMode);
        auto setup = makeSetup(QuantityTime);
        setup->filter = 0.0;
        setup->filterFixed = true;
        ChannelSetupWidget widget(setup.get(), nullptr, true, analyzeMode);
        widget.setQuantityEditable(true);
        QVERIFY(!widget.filterEditor()->isEnabled());
        QVERIFY(widget.decimalsEditor()->isEnabled());
        // Switching the sampling back and forth makes the widget decide again about the filter
        // editor, which must not unlock it.
        widget.samplingEditor()->setCurrentIndex(0);
        widget.samplingEditor()->setCurrentIndex(1);
        QVERIFY(!widget.filterEditor()->isEnabled());
        // Going through a discrete quantity and back to an analog one is the path that unlocks
        // editors in discreteQuantities(); the fixed filter must withstand it.
        widget.quantityEditor()->setQuantity(QuantityLogic);
        widget.quantityEditor()->setQuantity(QuantityPressure);
        QVERIFY(!widget.filterEditor()->isEnabled());
        QCOMPARE(setup->filter, 0.0);

        // Without the mark the same setup's filter can be edited.
        auto free = makeSetup(QuantityTime);
        ChannelSetupWidget other(free.get(), nullptr, true, analyzeMode);
        QVERIFY(other.filterEditor()->isEnabled());
    }

    // A span is a difference, so only units without an offset fit: 10 K is a span of 18 °R, while
    // converting it as a °C reading would shift it by 273.15.
    void temperatureSpanUnits()
    {
        auto setup = makeSetup(QuantityPower);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        widget.setQuantityEditable(true);
        widget.quantityEditor()->setQuantity(QuantityTemperature);
        QCOMPARE(widget.minSpanEditor()->getAllowedUnits(), (QStringList{"K", QString::fromUtf8("°R")}));
        // Either unit is accepted, as the test does not fix which one is preferred.
        QVERIFY(widget.minSpanEditor()->unitName() == QStringLiteral("K")
                || widget.minSpanEditor()->unitName() == QString::fromUtf8("°R"));
        widget.quantityEditor()->setQuantity(QuantityPressure);
        QVERIFY(widget.minSpanEditor()->getAllowedUnits().isEmpty());
    }

    // Picking a quantity by hand applies defaults for it, while merely opening the form must not.
    // The picks follow one another on one widget, so each result has to replace what the previous
    // pick left.
    void presetsOnUserPick()
    {
        auto setup = makeSetup(QuantityPower);
        // Switched on so that finding it off after the first pick can only come from the preset.
        setup->autorangeMin = true;
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        // Construction applies no preset.
        QCOMPARE(setup->decimals, 2);

        widget.quantityEditor()->setQuantity(QuantityAirFuelRatio);
        QVERIFY(!setup->autorangeMin);
        QVERIFY(!setup->autorangeMax);
        QCOMPARE(setup->decimals, 2);
        VARNIX_FUZZY_COMPARE_D(setup->rangeMin, 0.5, 1e-9);
        VARNIX_FUZZY_COMPARE_D(setup->rangeMax, 1.5, 1e-9);

        widget.quantityEditor()->setQuantity(QuantityRotationalSpeed);
        QVERIFY(setup->autorangeMin && setup->autorangeMax);
        // 104.7198 rad/s is 1000 RPM, the smallest automatic span for a speed.
        VARNIX_FUZZY_COMPARE_D(setup->minAutorangeSpan, 104.71975511965977, 1e-9);
        QCOMPARE(setup->decimals, 0);

        widget.quantityEditor()->setQuantity(QuantityTime);
        QCOMPARE(setup->unit->name, QStringLiteral("ms"));
        QCOMPARE(widget.rangeMinEditor()->unitName(), QStringLiteral("ms"));
        QCOMPARE(setup->decimals, 1);
        // The span is stored in seconds although the unit is ms: 0.01 is 10 ms.
        VARNIX_FUZZY_COMPARE_D(setup->minAutorangeSpan, 0.01, 1e-9);
    }

    // The upper end may not go below the lower end, but only while the lower end is a fixed
    // number. With an automatic lower end there is nothing to compare with, so the bound is
    // negative infinity.
    void rangeBounds()
    {
        auto setup = makeSetup(QuantityPressure);
        setup->autorangeMin = true;
        setup->autorangeMax = false;
        setup->rangeMin = 1000;
        setup->rangeMax = 5000;
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        QVERIFY(std::isinf(widget.rangeMaxEditor()->minimumSI()));
        QVERIFY(!widget.rangeMinEditor()->isEnabled());
        QVERIFY(widget.rangeMaxEditor()->isEnabled());
        QVERIFY(widget.minSpanEditor()->isEnabled());
        widget.autorangeMinEditor()->setChecked(false);
        QVERIFY(!setup->autorangeMin);
        VARNIX_FUZZY_COMPARE_D(widget.rangeMaxEditor()->minimumSI(), 1000.0, 1e-9);
        QVERIFY(widget.rangeMinEditor()->isEnabled());
        // Both ends are fixed now, so a minimum span for automatic scaling has no effect and its
        // editor is locked.
        QVERIFY(!widget.minSpanEditor()->isEnabled());
        widget.autorangeMinEditor()->setChecked(true);
        QVERIFY(std::isinf(widget.rangeMaxEditor()->minimumSI()) && widget.rangeMaxEditor()->minimumSI() < 0);
    }

    // The low and high limit of one kind bound each other, while warnings and alarms stay
    // independent.
    void limitsAreTiedPairwise()
    {
        auto setup = makeSetup(QuantityPressure);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        QVERIFY(std::isinf(setup->warningLow) && setup->warningLow < 0);
        QCOMPARE(widget.warningLowEditor()->getDisabledValue(), -inf);
        QCOMPARE(widget.alarmHighEditor()->getDisabledValue(), inf);
        widget.warningLowEditor()->slot_setValueSI(2000);
        // 1000 is below the low warning of 2000, so the editor raises it and 2000 is stored.
        widget.warningHighEditor()->slot_setValueSI(1000);
        VARNIX_FUZZY_COMPARE_D(setup->warningHigh, 2000.0, 1e-9);
        // The alarm pair is not bound by the warning pair.
        widget.alarmHighEditor()->slot_setValueSI(500);
        VARNIX_FUZZY_COMPARE_D(setup->alarmHigh, 500.0, 1e-9);
    }

    // A negative decimals value is kept as it is in its own editor, but a spin box cannot show a
    // negative number of places, so the value editors use 3 for -3.
    void negativeDecimalsShowTheirMagnitude()
    {
        auto setup = makeSetup(QuantityPressure);
        setup->decimals = -3;
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        QCOMPARE(widget.decimalsEditor()->value(), -3);
        for (SpinBoxWithUnit* box : {widget.rangeMinEditor(), widget.minSpanEditor(), widget.alarmHighEditor()})
            QCOMPARE(box->decimals(), 3);
    }

    // Five edits 60 ms apart must lead to one signal, because each edit starts the delay again.
    // The setup itself holds the latest text immediately.
    void burstOfEditsIsOneAnnouncement()
    {
        auto setup = makeSetup(QuantityPower);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        QSignalSpy announced(setup.get(), &ChannelSetup::signal_setupChanged);
        TestUtil::BurstClock burst(ChannelSetupWidget::ChangeDelayMs);
        for (int i = 0; i < 5; ++i) {
            if (i)
                QTest::qWait(60);
            widget.commentEditor()->setPlainText(QString::number(i));
            burst.changed();
        }
        QCOMPARE(setup->comment, QStringLiteral("4"));
        // If the machine paused longer than the delay between two edits, an early announcement
        // would be correct, so the timing checks are skipped in that case.
        VARNIX_SKIP_IF_STALLED(burst);
        QCOMPARE(announced.count(), 0);
        // The long limit only guards against a hang; the check passes as soon as the signal
        // arrives.
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, TestUtil::hangBoundMs(20 * 600));
        // Allows 20 ms because timers may fire slightly early.
        QVERIFY(burst.sinceLastChange() >= ChannelSetupWidget::ChangeDelayMs - 20);
        // Waits on to catch a second announcement for the same burst.
        QTest::qWait(600);
        QCOMPARE(announced.count(), 1);
    }

    void pendingChangeIsAnnouncedEarly_data()
    {
        QTest::addColumn<bool>("byDestruction");
        QTest::newRow("applyPendingChanges") << false;
        QTest::newRow("destructor") << true;
    }

    void pendingChangeIsAnnouncedEarly()
    {
        QFETCH(bool, byDestruction);
        auto setup = makeSetup(QuantityPower);
        auto widget = std::make_unique<ChannelSetupWidget>(setup.get(), nullptr, true, false);
        QSignalSpy announced(setup.get(), &ChannelSetup::signal_setupChanged);
        // With nothing pending the call must stay silent.
        widget->applyPendingChanges();
        QCOMPARE(announced.count(), 0);
        widget->displayNameEditor()->setText(QStringLiteral("New"));
        if (byDestruction)
            widget.reset();
        else
            widget->applyPendingChanges();
        QCOMPARE(announced.count(), 1);
        // The delay started by the edit must have been cancelled, or a second signal would arrive
        // in this time.
        QTest::qWait(ChannelSetupWidget::ChangeDelayMs + 100);
        QCOMPARE(announced.count(), 1);
    }

    // Destroys the setup while a change is still pending. The widget must then drop its pointer,
    // disable itself and turn later calls into no-ops.
    void setupGoneFirst()
    {
        auto setup = makeSetup(QuantityPower);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        widget.commentEditor()->setPlainText(QStringLiteral("x"));
        setup.reset();
        // The expected message has to be registered before the call that prints it, and the test
        // fails if it never appears.
        QTest::ignoreMessage(QtDebugMsg,
                             "void ChannelSetupWidget::slot_emitSetupChanged() Channel setup deleted "
                             "before ChannelSetupWidget. Delete ChannelSetupWidget first!");
        widget.applyPendingChanges();
        widget.slot_autoscale();
        widget.slot_quantity(QuantityTime);
        QVERIFY(!widget.channelSetup());
        QVERIFY(!widget.isEnabled());
        // Edits and a restore now write nowhere.
        QSignalSpy changed(widget.parameterEditorManager(), &ParameterEditorManager::signal_parametersChanged);
        widget.displayNameEditor()->setText(QStringLiteral("late"));
        widget.unitEditor()->setUnitByName(QStringLiteral("kW"));
        QCOMPARE(changed.count(), 0);
        widget.parameterEditorManager()->slot_restoreBackups();
        QVERIFY(widget.parameterEditorManager()->backupList().isEmpty());
    }

    // Decimals go from 2 to 4 to 5, and the restore must return to 2, the value before the first
    // edit.
    void restoreThroughItsManager()
    {
        auto setup = makeSetup(QuantityPower);
        setup->color = QColor(1, 2, 3);
        ChannelSetupWidget widget(setup.get(), nullptr, true, false);
        widget.displayNameEditor()->setText(QStringLiteral("Changed"));
        widget.decimalsEditor()->setValue(4);
        widget.decimalsEditor()->setValue(5);
        widget.colorEditor()->setColor(Qt::green);
        widget.parameterEditorManager()->slot_restoreBackups();
        QCOMPARE(setup->displayName, QStringLiteral("Test"));
        QCOMPARE(setup->decimals, 2);
        QCOMPARE(setup->color, QColor(1, 2, 3));
        // The values are back, but the setup's users have not been told yet, so an announcement is
        // still due.
        QVERIFY(widget.isChangePending());
    }

    void setupList()
    {
        ChannelSetupList list;
        // The tabs do not exist until buildTabs() is called.
        QVERIFY(!list.tabWidget());
        list.buildTabs();
        QTabWidget* tabs = list.tabWidget();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Live setup"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Analyze setup"));
        auto* live = qobject_cast<MyTableView*>(tabs->widget(0));
        auto* analyze = qobject_cast<MyTableView*>(tabs->widget(1));
        QVERIFY(live && analyze);
        QCOMPARE(live->objectName(), QStringLiteral("channelSetupList_run"));
        QCOMPARE(analyze->objectName(), QStringLiteral("channelSetupList_analyze"));
        // Building the tabs also attaches the views to the two global models.
        QCOMPARE(liveSetupModel->attachedView(), live);
        QCOMPARE(analyzeSetupModel->attachedView(), analyze);
        QVERIFY(live->tableView->isColumnHidden(ChannelSetupDescriptor::GroupId));
        QVERIFY(live->tableView->isColumnHidden(ChannelSetupDescriptor::TimeOffset));
        QVERIFY(!live->tableView->isColumnHidden(ChannelSetupDescriptor::Color));
        // These four columns match the rows that the form hides in analysis mode.
        for (int column : {int(ChannelSetupDescriptor::Color), int(ChannelSetupDescriptor::AlarmDelay),
                           int(ChannelSetupDescriptor::AlarmGate), int(ChannelSetupDescriptor::Sampling)})
            QVERIFY(analyze->tableView->isColumnHidden(column));
        QVERIFY(!analyze->tableView->isColumnHidden(ChannelSetupDescriptor::DisplayName));
        // The models are globals that outlast the list, so they are detached before its views are
        // destroyed with it.
        liveSetupModel->attachView(nullptr);
        analyzeSetupModel->attachView(nullptr);
    }
};

VARNIX_TEST_MAIN(TestChannelSetupWidget)
#include "tst_channelsetupwidget.moc"
