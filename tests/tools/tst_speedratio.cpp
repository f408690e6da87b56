/*
 * Tests the speed ratio dialog against small roller-pull runs written to HDF5 files in a temporary
 * directory. The helpers write a run with a chosen engine speed source and, where the test needs a
 * live run, load and recalculate it. Each test then drives the dialog through its boxes, selector
 * and buttons and compares the result with the run's own ratio and peak conversions, its settings
 * or the loaded-runs table. Some tests build the dialog directly, others open it modally through
 * the analysis hook. The shared fixture and schema must exist before a run is written, and
 * settings and editors are shared between tests, so a test restores what it changes there.
 */
#include "DynoTestFixture.h"
#include "ExampleRunWriter.h"
#include "ModalDialogAnswer.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AnalysisToolHooks.h"
#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/SpeedRatioDialog.h"
#include "tools/ToolsModule.h"
#include "widgets/numbers/DelayedDoubleSpinBox.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Runs keep angular speed in rad/s while the dialog shows rpm. The factor is about 9.549, so 9000
// rpm divided by it gives about 942.5 rad/s.
constexpr double toRpm = 60.0 / (2.0 * std::numbers::pi);

// The box's own delay timer (the delayed signal is still to come while it runs).
bool delayPending(QObject* box)
{
    // The search goes through nested children too, so a running timer anywhere inside the box
    // counts as a pending delay.
    for (QTimer* timer : box->findChildren<QTimer*>())
        if (timer->isActive())
            return true;
    return false;
}

// The box shows the value at its decimals, or "?" for none.
void expectShown(DelayedDoubleSpinBox* box, double value)
{
    // The expected value is rounded just as the box rounds it: with 3 decimals the factor is 1000,
    // and 2.3456 becomes 2346 / 1000 = 2.346.
    const double factor = std::pow(10.0, box->decimals());
    // NaN, infinities and anything at or below the minimum take the "?" branch, because the
    // minimum itself stands for no value. A failing comparison returns from this helper alone, and
    // the calling test runs on, marked as failed.
    if (std::isfinite(value) && value > box->minimum())
        QCOMPARE(box->value(), std::round(value * factor) / factor);
    else
        QCOMPARE(box->text(), QStringLiteral("?"));
}

} // namespace

class TestSpeedRatio : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    // Built after the fixture and released before it.
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    // Numbers the files so that no two runs in the shared directory use the same path: ratio1.h5,
    // ratio2.h5 and so on.
    int counter = 0;

    // Writes a run without loading it, for tests where the list model does the loading. A failed
    // write gives an empty path, which the caller notices when no run can be loaded from it.
    QString writeRun(int engineSpeedSource)
    {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(4.0);
        // Overwrites the entry the spec already has. A spec without that entry would keep its own
        // source and pass unnoticed here.
        for (auto& setting : spec.settings)
            if (setting.first == "engineSpeedSource")
                setting.second = engineSpeedSource;
        const QString path = dir.filePath(QStringLiteral("ratio%1.h5").arg(++counter));
        return RecalcRunWriter::write(path, spec) ? path : QString();
    }

    // Writes a run, loads it and computes it, so that ratio and peak can be read at once. The
    // result is null if loading fails or the recalculation returns anything but 0. The optional
    // path lets a test reopen the same file later.
    std::unique_ptr<RunData> openRun(int engineSpeedSource, QString* path = nullptr)
    {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(4.0);
        for (auto& setting : spec.settings)
            if (setting.first == "engineSpeedSource")
                setting.second = engineSpeedSource;
        const QString file = dir.filePath(QStringLiteral("ratio%1.h5").arg(++counter));
        if (path)
            *path = file;
        auto run = RecalcRunWriter::writeAndLoad(file, spec);
        // An OBD or CAN source has no such channel in this run: only its settings are read.
        const bool recordedSource = engineSpeedSource != 2 && engineSpeedSource != 3;
        // Sources 2 and 3 skip the recalculation through short-circuit evaluation, so their runs
        // come back loaded but not computed.
        if (!run || (recordedSource && run->recalculate(false) != 0))
            return nullptr;
        return run;
    }

    // The application-wide editor for the source, not a run's own copy. It outlives each test, so
    // whoever changes its index has to put it back.
    QComboBox* globalSourceEditor() const
    {
        return dynoSettings->getSetting(IdEngineSpeedSource, 0)->getWidget<QComboBox>(WidgetComboBox);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The order matters: the fixture supplies the registry, which is declared before the
        // schema is built, and the runs are written after that.
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        AppIcons::load();
        // Hook and setting are both cleared so that loading a run does not bring in a loss model
        // calculation and the figures depend on the ratio alone.
        Recalculation::lossModelCalculatorHook().reset();
        MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"), 0);
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 100);
    }

    void cleanupTestCase()
    {
        // Runs go first, then the schema, then the fixture, the reverse of the order in which they
        // came up.
        openedRunsManager.closeAllRuns();
        schema.reset();
        fixture.reset();
    }

    // The source number in each row is both the stored setting and the index expected in the
    // selector. Sources 2 and 3 offer no selector, and the two boxes accept input for source 0
    // alone.
    void selectorAndAvailability_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("hasSelector");
        QTest::addColumn<bool>("inputsEnabled");
        QTest::newRow("calculated") << 0 << true << true;
        QTest::newRow("engine speed input") << 1 << true << false;
        QTest::newRow("OBD") << 2 << false << false;
        QTest::newRow("CAN channel") << 3 << false << false;
        QTest::newRow("VP_engineSpeed") << 4 << true << false;
    }

    void selectorAndAvailability()
    {
        QFETCH(int, source);
        QFETCH(bool, hasSelector);
        QFETCH(bool, inputsEnabled);
        auto run = openRun(source);
        QVERIFY(run);
        QComboBox* global = globalSourceEditor();
        QVERIFY(global);
        // Remembered because the global editor is changed further down and later rows expect it as
        // they found it.
        const int globalIndex = global->currentIndex();
        SpeedRatioDialog dialog(run.get(), nullptr, nullptr, SpeedRatioDialog::Opening::Prepare);
        QCOMPARE(dialog.windowTitle(), QString("Engine Speed"));
        QCOMPARE(dialog.runLabel()->text(), QStringLiteral("Run: ") + run->getTimestampString());
        QCOMPARE(dialog.sourceSelector() != nullptr, hasSelector);
        QCOMPARE(dialog.ratioBox()->isEnabled(), inputsEnabled);
        QCOMPARE(dialog.peakBox()->isEnabled(), inputsEnabled);
        QVERIFY(!dialog.setInRunTabButton()->isEnabled());
        // What the run's own source gives: a calculated one the peak of its ratio.
        const double stored = run->getRunInfo(RunField_engineSpeedRatio, qQNaN()).toDouble();
        // A field the run does not have reads as NaN, for which the box must show "?". For the
        // calculated source the dialog starts from ratio 1.
        expectShown(dialog.ratioBox(), source == 0 ? 1.0 : stored);
        // Both figures come from the run in rad/s and are converted here. NaN survives the
        // multiplication, so a missing peak is still expected as "?".
        expectShown(dialog.peakBox(),
                    source == 0 ? run->getPeakEngineSpeedForRatio(1.0) * toRpm
                                : run->getRunInfo(RunField_peakEngineSpeed, qQNaN()).toDouble() * toRpm);
        // The rows for sources 2 and 3 end here, as there is no selector to operate.
        if (!hasSelector)
            return;
        QComboBox* selector = dialog.sourceSelector();
        QCOMPARE(selector->count(), global->count());
        QCOMPARE(selector->itemText(0), global->itemText(0));
        QCOMPARE(selector->currentIndex(), source);

        // Choosing in the dialog: availability follows, the global setting does not.
        selector->setCurrentIndex(source == 0 ? 1 : 0);
        // Starting from source 0 the dialog has moved to 1 and must lock the box. Starting from 1
        // or 4 it has moved to 0 and must unlock it.
        QCOMPARE(dialog.ratioBox()->isEnabled(), source != 0);
        QCOMPARE(global->currentIndex(), globalIndex);
        // The selector follows the global editor.
        global->setCurrentIndex(globalIndex == 4 ? 1 : 4);
        // The step above picks 4, or 1 if the editor already stood at 4, so the index really
        // changes and a change signal is sent.
        QCOMPARE(selector->currentIndex(), global->currentIndex());
        global->setCurrentIndex(globalIndex);
    }

    // Editing one box updates the other after a delay, and that update must not start a second
    // round in the opposite direction. The spies count the delayed signals to prove it.
    void boxesFollowEachOther()
    {
        auto run = openRun(0);
        QVERIFY(run);
        SpeedRatioDialog dialog(run.get(), nullptr, nullptr, SpeedRatioDialog::Opening::Prepare);
        DelayedDoubleSpinBox* ratio = dialog.ratioBox();
        DelayedDoubleSpinBox* peak = dialog.peakBox();
        const double peakBefore = peak->value();

        QSignalSpy ratioDelayed(ratio, &DelayedDoubleSpinBox::signal_delayedValueChanged);
        QSignalSpy peakDelayed(peak, &DelayedDoubleSpinBox::signal_delayedValueChanged);
        QElapsedTimer clock;
        clock.start();
        ratio->setValue(2.5);
        // The peak must still hold its old value right after the edit. The clock starts before
        // setValue, so the 300 ms limit covers the whole time since the change.
        VARNIX_COMPARE_BEFORE(clock, 300, peak->value(), peakBefore);
        QVERIFY(ratioDelayed.wait(5000));
        const double expectedPeak = run->getPeakEngineSpeedForRatio(2.5) * toRpm;
        QVERIFY(std::isfinite(expectedPeak) && expectedPeak > 0);
        // The peak box works in whole rpm, hence the plain rounding.
        QCOMPARE(peak->value(), std::round(expectedPeak));
        // The update does not come back as a change of the peak box.
        QVERIFY(!delayPending(peak));
        // A running timer would mean a signal still to come, and the count shows that none has
        // been sent. Both checks are needed to rule out an echo.
        QCOMPARE(peakDelayed.count(), 0);
        QCOMPARE(ratio->value(), 2.5);

        peak->setValue(9000);
        QVERIFY(peakDelayed.wait(5000));
        const double expectedRatio = run->getEngineSpeedRatioForPeak(9000 / toRpm);
        // The ratio box rounds to 3 decimals, so it may differ from the exact ratio by half a
        // step, 0.0005. The tiny extra term absorbs floating-point error.
        QVERIFY(std::abs(ratio->value() - expectedRatio) < 0.0005 + 1e-12);
        QVERIFY(!delayPending(ratio));
        // The one signal is from the edit to 2.5; the ratio written in response to the peak added
        // none.
        QCOMPARE(ratioDelayed.count(), 1);

        // An empty selection: ratio 1 for any peak, −∞ (the box's minimum) for any ratio.
        run->setSelection({1.0, 1.0});
        // The slots are called directly, so the result is there at once and no delay has to be
        // waited for.
        dialog.slot_peakEngineSpeedInSelectionChanged(5000);
        QCOMPARE(ratio->value(), 1.0);
        dialog.slot_speedRatioChanged(3.0);
        QCOMPARE(peak->value(), peak->minimum());
    }

    // Applies source and ratio to a single run and then reads the file again to show that the
    // values reached the disk and not just the run in memory.
    void applyToThisRun()
    {
        QString path;
        auto run = openRun(1, &path);
        QVERIFY(run);
        {
            // The inner scope destroys the dialog before the run it points to is released.
            SpeedRatioDialog dialog(run.get(), nullptr, nullptr, SpeedRatioDialog::Opening::Prepare);
            dialog.sourceSelector()->setCurrentIndex(0);
            dialog.ratioBox()->setValue(1.75);
            // Nothing changes before the button.
            QCOMPARE(run->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 1.0);
            // The click comes without waiting for the ratio box's delayed signal, so the button
            // has to take the value now in the box.
            dialog.applyToThisRunButton()->click();
            QCOMPARE(run->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 1.75);
            QCOMPARE(run->getDynoSetting(IdEngineSpeedSource, 0).toInt(), 0);
            QVERIFY(dialog.ratioBox()->isEnabled());
        }
        // The run is released before the same file is opened through a new object, so the values
        // below come from the file.
        run.reset();
        RunData reread(path);
        // Both calls return a false value on success, hence the negation.
        QVERIFY(!reread.openFile());
        QVERIFY(!reread.loadDynoSettings());
        QCOMPARE(reread.getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 1.75);
        QCOMPARE(reread.getDynoSetting(IdEngineSpeedSource, 0).toInt(), 0);

        // Without a selector only the ratio is written.
        auto obd = openRun(2);
        QVERIFY(obd);
        SpeedRatioDialog dialog(obd.get(), nullptr, nullptr, SpeedRatioDialog::Opening::Prepare);
        dialog.ratioBox()->setValue(3.0);
        dialog.applyToThisRunButton()->click();
        QCOMPARE(obd->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 3.0);
        // The source stays at 2 although the ratio next to it was changed.
        QCOMPARE(obd->getDynoSetting(IdEngineSpeedSource, 0).toInt(), 2);
    }

    // Three runs start with source 1 and ratio 1.0, and the middle one is hidden. Applying to all
    // must reach the first and last and leave the hidden one with both old values.
    void applyToVisibleRuns()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QList<RunData*> loaded;
        for (int i = 0; i < 3; ++i) {
            RunData* run = model.loadRun(writeRun(1), true);
            QVERIFY(run);
            loaded << run;
        }
        QTableView view(&parent);
        view.setModel(&model);
        // Setting the first column of row 1 to false hides that run without closing it, so its
        // settings can still be checked below.
        QVERIFY(model.setData(model.index(1, 0), false, Qt::EditRole));
        {
            // The model comes from the view the dialog opens over, as from the loaded-runs table.
            SpeedRatioDialog dialog(loaded.at(0), &view, nullptr, SpeedRatioDialog::Opening::Prepare);
            QVERIFY(dialog.applyToAllRunsButton()->isEnabled());
            dialog.sourceSelector()->setCurrentIndex(0);
            dialog.ratioBox()->setValue(2.25);
            dialog.applyToAllRunsButton()->click();
        }
        QCOMPARE(loaded.at(0)->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 2.25);
        QCOMPARE(loaded.at(2)->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 2.25);
        QCOMPARE(loaded.at(2)->getDynoSetting(IdEngineSpeedSource, 0).toInt(), 0);
        // The hidden run keeps its ratio of 1.0 and its source 1.
        QCOMPARE(loaded.at(1)->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 1.0);
        QCOMPARE(loaded.at(1)->getDynoSetting(IdEngineSpeedSource, 0).toInt(), 1);
        model.closeInvisibleRuns();
    }

    // Through the loaded-runs table: the dialog and the Speed ratio column show
    // what the chosen source gives, before and after each apply.
    void figuresFollowTheSource()
    {
        // Registers the dialog with the analysis hook that is called below; the hook is cleared
        // again at the end of the test.
        ToolsModule::install();
        QWidget parent;
        LoadedRunListModel model(&parent);
        QTableView view(&parent);
        view.setModel(&model);
        LoadedRunListController controller(&model, &parent);
        controller.setView(&view);
        const QString path = dir.filePath(QStringLiteral("example%1.h5").arg(++counter));
        QVERIFY(RecalcRunWriter::write(
            path, ExampleRunWriter::spec(ExampleRunWriter::defaultRuns().first(), 1700000000000LL)));
        RunData* run = model.loadRun(path, true);
        QVERIFY(run);
        QCOMPARE(run->getDynoSetting(IdEngineSpeedSource, 0).toInt(), 1);
        // The lambdas read the cell afresh on each call, so the same expression serves before and
        // after an apply.
        const auto ratioColumn = [&view] { return view.model()->index(0, 16).data().toString(); };
        const auto sourceColumn = [&view] { return view.model()->index(0, 15).data().toString(); };
        // The engine speed input's peak and the ratio it has there.
        const double measuredPeak = run->getRunInfo(RunField_peakEngineSpeed).toDouble();
        const double measured = run->getEngineSpeedRatioForPeak(measuredPeak);
        // Besides checking the range, this rejects NaN, since both comparisons are false for it.
        QVERIFY(measured > 2.0 && measured < 5.0);
        QCOMPARE(run->getRunInfo(RunField_engineSpeedRatio).toDouble(), measured);
        QCOMPARE(ratioColumn(), run->getRunInfoText(RunField_engineSpeedRatio));

        // A failed check inside the lambda leaves just the lambda. The flag is set on its last
        // line, so the test can tell whether all the steps were reached.
        bool checked = false;
        {
            // Has to be in place before the dialog is shown, because the modal call does not
            // return until the dialog is finished.
            ModalDialogAnswer<SpeedRatioDialog> answer([&](SpeedRatioDialog* d) {
                expectShown(d->ratioBox(), measured);
                expectShown(d->peakBox(), measuredPeak * toRpm);
                // Calculated from the road speed: the peak of the ratio shown, not the input's.
                d->sourceSelector()->setCurrentIndex(0);
                // Choosing a source refreshes the peak at once, whereas the ratio edit below has
                // to wait for its delayed signal.
                expectShown(d->peakBox(), run->getPeakEngineSpeedForRatio(d->ratioBox()->value()) * toRpm);
                QSignalSpy delayed(d->ratioBox(), &DelayedDoubleSpinBox::signal_delayedValueChanged);
                d->ratioBox()->setValue(2.5);
                QVERIFY(delayed.wait(5000));
                expectShown(d->peakBox(), run->getPeakEngineSpeedForRatio(2.5) * toRpm);
                VARNIX_VERIFY_SCREENSHOT(QStringLiteral("speed_ratio_calculated"), d);
                d->applyToThisRunButton()->click();
                checked = true;
            });
            AnalysisToolHooks::showSpeedRatioDialog(run, &view);
            QVERIFY(answer.opened);
        }
        QVERIFY(checked);
        // The recalculation may finish after the click, so the value is polled.
        QTRY_COMPARE(run->getRunInfo(RunField_engineSpeedRatio).toDouble(), 2.5);
        QCOMPARE(ratioColumn(), run->getRunInfoText(RunField_engineSpeedRatio));
        // Kept as text to be compared once the source has been switched back.
        const QString calculatedSource = sourceColumn();

        // Cleared for the second pass, otherwise the first pass would vouch for it.
        checked = false;
        {
            ModalDialogAnswer<SpeedRatioDialog> answer([&](SpeedRatioDialog* d) {
                QCOMPARE(d->sourceSelector()->currentIndex(), 0);
                expectShown(d->ratioBox(), 2.5);
                expectShown(d->peakBox(), run->getPeakEngineSpeedForRatio(2.5) * toRpm);
                // Not known before the run is computed with the input.
                d->sourceSelector()->setCurrentIndex(1);
                QCOMPARE(d->peakBox()->text(), QStringLiteral("?"));
                d->applyToThisRunButton()->click();
                // Once computed, the dialog shows the input's figures.
                QTRY_COMPARE(d->peakBox()->value(), std::round(measuredPeak * toRpm));
                // The ratio needs no polling, as the peak has already been seen to arrive.
                expectShown(d->ratioBox(), measured);
                checked = true;
            });
            AnalysisToolHooks::showSpeedRatioDialog(run, &view);
            QVERIFY(answer.opened);
        }
        QVERIFY(checked);
        QVERIFY(sourceColumn() != calculatedSource);
        // Back on the input, the run returns to the measured ratio and the applied 2.5 no longer
        // shows.
        QCOMPARE(run->getRunInfo(RunField_engineSpeedRatio).toDouble(), measured);
        QCOMPARE(ratioColumn(), run->getRunInfoText(RunField_engineSpeedRatio));
        view.resizeColumnsToContents();
        parent.resize(1400, 120);
        view.resize(1400, 120);
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("speed_ratio_column"), &parent);
        model.closeAllRuns();
        // Clears the hook so that later tests do not find it set by this one.
        AnalysisToolHooks::speedRatioDialog().reset();
    }

    // Opens the dialog through the hook with no view behind it and applies a ratio. The run
    // outlives the modal call because the test owns it.
    void hookRunsModally()
    {
        ToolsModule::install();
        auto run = openRun(0);
        QVERIFY(run);
        ModalDialogAnswer<SpeedRatioDialog> answer([](SpeedRatioDialog* d) {
            d->ratioBox()->setValue(1.5);
            d->applyToThisRunButton()->click();
        });
        AnalysisToolHooks::showSpeedRatioDialog(run.get(), nullptr);
        QVERIFY(answer.opened);
        QCOMPARE(run->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 1.5);
        AnalysisToolHooks::speedRatioDialog().reset();
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
VARNIX_TEST_MAIN(TestSpeedRatio)
#include "tst_speedratio.moc"
