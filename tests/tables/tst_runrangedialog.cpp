/*
 * Drives the dialog that picks the displayed range of a run, using one generated run that the
 * whole class shares. The run is written to a temporary file, loaded and recalculated once, and
 * two global hooks are replaced by recorders that show what the dialog tells the plot and the
 * other visible runs. Before each test the recorders are emptied and the selection goes back to 0
 * to 20 s, the untouched state that several tests compare against. Box values are stored in the
 * settings, so they carry over from one test to the next unless a test clears them first.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Globals.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "tables/RunRangeDialog.h"
#include "tables/RunRangeHooks.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <utility>

namespace {

SpinBoxWithUnit* boxOf(RunRangeDialog& dialog, const char* name)
{
    // The lookup goes by object name. An unknown name gives null, and the callers dereference the
    // result at once, so the names used here must match those the dialog sets.
    return dialog.findChild<SpinBoxWithUnit*>(QStringLiteral("RunRangeDialog/") + QLatin1String(name));
}

// The two buttons of a row: kind 0 engine speed, 1 dyno speed, 2 run time.
QPushButton* buttonOf(RunRangeDialog& dialog, int kind, bool allVisibleRuns)
{
    QList<QPushButton*> buttons;
    // The same two button texts repeat in each row, so a row can only be told apart by its
    // position among the matches. This relies on the dialog creating its rows in the order of the
    // kinds: engine speed, dyno speed, run time.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text()
            == (allVisibleRuns ? QStringLiteral("SELECT IN ALL VISIBLE RUNS") : QStringLiteral("SELECT")))
            buttons << button;
    // A kind past the end of the list gives null instead of an assertion.
    return buttons.value(kind);
}

// Indexed by kind, then 0 for the lower and 1 for the upper bound. The rows must stay in the order
// that buttonOf uses, because tests pass the same kind to both.
const char* const boxNames[3][2]
    = {{"engineSpeedMin", "engineSpeedMax"}, {"dynoSpeedMin", "dynoSpeedMax"}, {"runTimeMin", "runTimeMax"}};

} // namespace

class TestRunRangeDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<RecalcTestSchema> schema;
    // Declared before the run, so that the run is destroyed before the folder holding its file is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<RunData> run;
    // What the plot stand-in of this test was told, and how it reports a marked span.
    QList<QPair<double, double>> plotSelections;
    // Overwritten each time the plot hook runs, so it belongs to the dialog built last and may be
    // called only while that dialog exists.
    std::function<void(double, double)> markSpan;
    QList<std::tuple<int, double, double>> visibleRunCalls;

    // Drops the stored bounds and their units, so that the next dialog starts from its defaults.
    // The group must be closed again, or later lookups through the shared settings object would be
    // made relative to it.
    void forgetBounds()
    {
        MySettings& settings = MySettings::instance();
        settings.beginGroup(QStringLiteral("UserSetting/RunRangeDialog"));
        settings.remove(QString());
        settings.endGroup();
    }

private slots:
    void initTestCase()
    {
        // The temporary home is put in place before the settings object is first asked for; keep
        // this order.
        home = std::make_unique<TestUtil::TemporaryHome>();
        schema = std::make_unique<RecalcTestSchema>();
        QVERIFY(dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        const QString path = dir.filePath(QStringLiteral("range.h5"));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull()));
        run = std::make_unique<RunData>(path);
        MessageCapture boxes;
        // openFile and loadAllRunData return a true value on failure and recalculate a nonzero
        // one, hence the two negations and the comparison with 0.
        QVERIFY(!run->openFile());
        QVERIFY(!run->loadAllRunData());
        QCOMPARE(run->recalculate(false), 0);

        RunRangeHooks& hooks = RunRangeHooks::hooks();
        hooks.createPlot.set([this](QWidget* parent, RunData*, std::function<void(double, double)> onNewSelection) {
            markSpan = onNewSelection;
            return RunRangeHooks::Plot_t{new QWidget(parent),
                                         [this](double start, double end) { plotSelections << qMakePair(start, end); }};
        });
        hooks.selectRangeOfVisibleRuns.set(
            [this](int kind, double from, double to) { visibleRunCalls << std::make_tuple(kind, from, to); });
    }

    void cleanupTestCase()
    {
        // The hooks are global and their lambdas hold a pointer to this object, so they have to go
        // before it does.
        RunRangeHooks::hooks().createPlot.reset();
        RunRangeHooks::hooks().selectRangeOfVisibleRuns.reset();
        run.reset();
    }

    void init()
    {
        plotSelections.clear();
        visibleRunCalls.clear();
        run->setSelection({0.0, 20.0});
    }

    void firstOpening()
    {
        // The expected numbers below are the defaults, which show only when no bounds are stored.
        forgetBounds();
        RunRangeDialog dialog(run.get(), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Display Range"));
        QCOMPARE(dialog.size(), QSize(1000, 600));
        // The boxes report SI values: 104.72 rad/s is 1000 rpm and 628.32 rad/s is 6000 rpm. In
        // the same way the dyno limits of 13.89 and 27.78 m/s are 50 and 100 km/h.
        QCOMPARE(boxOf(dialog, "engineSpeedMin")->getValueSI(), 104.71975511965977);
        QCOMPARE(boxOf(dialog, "engineSpeedMax")->getValueSI(), 628.3185307179587);
        QCOMPARE(boxOf(dialog, "dynoSpeedMin")->getValueSI(), 13.88888888888889);
        QCOMPARE(boxOf(dialog, "dynoSpeedMax")->getValueSI(), 27.77777777777778);
        QCOMPARE(boxOf(dialog, "runTimeMin")->getValueSI(), 0.0);
        QCOMPARE(boxOf(dialog, "runTimeMax")->getValueSI(), 60.0);
        for (const auto& row : boxNames)
            for (const char* name : row) {
                QCOMPARE(boxOf(dialog, name)->minimumSI(), 0.0);
                // An infinite maximum means that the boxes set no upper limit, so a bound may lie
                // beyond what the run reached.
                QVERIFY(std::isinf(boxOf(dialog, name)->maximumSI()));
            }
        QComboBox* mode = dialog.selectionModeComboBox();
        QCOMPARE(mode->count(), 3);
        QCOMPARE(mode->itemText(2), QStringLiteral("Whole run"));
    }

    void boundsAreRemembered()
    {
        forgetBounds();
        {
            // The inner block destroys this dialog before the settings are read and before the
            // next one is built, so the values must have been stored by then.
            RunRangeDialog dialog(run.get(), nullptr);
            boxOf(dialog, "dynoSpeedMax")->setUnitByName(QStringLiteral("km/h"));
            // 120 / 3.6 is 33.33 m/s, which has no exact binary form and may pass through the km/h
            // conversion. It is therefore compared with a tolerance, while 1.5 s further down is
            // compared directly.
            boxOf(dialog, "dynoSpeedMax")->slot_setValueSI(120.0 / 3.6);
            boxOf(dialog, "runTimeMin")->slot_setValueSI(1.5);
        }
        QVERIFY(
            std::abs(MySettings::instance().value(QStringLiteral("UserSetting/RunRangeDialog/dynoSpeedMax")).toDouble()
                     - 120.0 / 3.6)
            < 1e-9);
        QCOMPARE(
            MySettings::instance().value(QStringLiteral("UserSetting/RunRangeDialog/dynoSpeedMax/unit")).toString(),
            QStringLiteral("km/h"));
        RunRangeDialog next(run.get(), nullptr);
        QCOMPARE(boxOf(next, "dynoSpeedMax")->unitName(), QStringLiteral("km/h"));
        QVERIFY(std::abs(boxOf(next, "dynoSpeedMax")->getValueSI() - 120.0 / 3.6) < 1e-9);
        QCOMPARE(boxOf(next, "runTimeMin")->getValueSI(), 1.5);
    }

    void boundsNotInOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("all");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // Three kinds, two buttons and two pairs of bounds give twelve cases. The equal pair shows
        // that the lower bound must be strictly below the upper one.
        for (int kind = 0; kind < 3; ++kind)
            for (bool all : {false, true}) {
                const QByteArray name = QByteArray::number(kind) + (all ? " all" : " this");
                QTest::newRow(name + ", equal") << kind << all << 10.0 << 10.0;
                QTest::newRow(name + ", reversed") << kind << all << 12.0 << 10.0;
            }
    }

    void boundsNotInOrder()
    {
        QFETCH(int, kind);
        QFETCH(bool, all);
        QFETCH(double, min);
        QFETCH(double, max);
        RunRangeDialog dialog(run.get(), nullptr);
        boxOf(dialog, boxNames[kind][0])->slot_setValueSI(min);
        boxOf(dialog, boxNames[kind][1])->slot_setValueSI(max);
        MessageCapture shown;
        // The order of the bounds is checked before anything else happens: one error appears, and
        // the run, the visible-run hook and the plot are all left untouched.
        buttonOf(dialog, kind, all)->click();
        QCOMPARE(shown.errorCount(), 1);
        QCOMPARE(shown.lastText(), QStringLiteral("Invalid range"));
        QCOMPARE(run->getSelection(), qMakePair(0.0, 20.0));
        QVERIFY(visibleRunCalls.isEmpty());
        QVERIFY(plotSelections.isEmpty());
    }

    void runTimeIsTakenAsGiven()
    {
        RunRangeDialog dialog(run.get(), nullptr);
        // Run time needs no search through the recorded data. The two bounds become the selection
        // directly, and the end is not cut back to the length of the run.
        boxOf(dialog, "runTimeMin")->slot_setValueSI(2.5);
        boxOf(dialog, "runTimeMax")->slot_setValueSI(45.0); // beyond the run's 20 s
        buttonOf(dialog, 2, false)->click();
        QCOMPARE(run->getSelection(), qMakePair(2.5, 45.0));
        // The plot follows at once.
        QCOMPARE(plotSelections, (QList<QPair<double, double>>{{2.5, 45.0}}));
    }

    // Engine speed rises linearly from 2000 to 7000 rpm over 20 s; the speed
    // buttons select before the peak in "backward" and also in "Whole run".
    void speedSelection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        // Turns rpm into rad/s, the unit the engine speed boxes take.
        const double rpm = M_PI / 30.0;
        // The ramp gains 5000 rpm in 20 s, so 3000 rpm is reached at (3000 - 2000) / 5000 * 20 = 4
        // s and 6000 rpm at 16 s.
        QTest::newRow("engine, backward") << 0 << 0 << 3000 * rpm << 6000 * rpm << 4.0 << 16.0;
        QTest::newRow("engine, whole run") << 0 << 2 << 3000 * rpm << 6000 * rpm << 4.0 << 16.0;
        // The formula treats dyno speed as rising linearly from 30 to 200 km/h over the 20 s. Then
        // 50 km/h falls at 20 / 170 * 20 = 2.35 s and 150 km/h at 14.12 s.
        QTest::newRow("dyno, backward") << 1 << 0 << 50.0 / 3.6 << 150.0 / 3.6 << 20.0 / 170.0 * 20.0
                                        << 120.0 / 170.0 * 20.0;
    }

    void speedSelection()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, start);
        QFETCH(double, end);
        RunRangeDialog dialog(run.get(), nullptr);
        dialog.selectionModeComboBox()->setCurrentIndex(mode);
        // The mode is stored as soon as it changes, without a button press or the dialog closing.
        QCOMPARE(MySettings::instance()
                     .value(QStringLiteral("UserSetting/comboBox_settings_defaultDisplayRangeSelectionMode"))
                     .toInt(),
                 mode);
        boxOf(dialog, boxNames[kind][0])->slot_setValueSI(min);
        boxOf(dialog, boxNames[kind][1])->slot_setValueSI(max);
        MessageCapture shown;
        buttonOf(dialog, kind, false)->click();
        QCOMPARE(shown.count(), 0);
        const QPair<double, double> selection = run->getSelection();
        // The boxes round their bounds, so the times are not exact. On the engine ramp of 250 rpm
        // per second, 0.05 s corresponds to 12.5 rpm.
        QVERIFY2(std::abs(selection.first - start) < 0.05, qPrintable(QString::number(selection.first)));
        QVERIFY2(std::abs(selection.second - end) < 0.05, qPrintable(QString::number(selection.second)));
        // The plot is told once, and with the very selection the run now holds.
        QCOMPARE(plotSelections.size(), 1);
        QCOMPARE(plotSelections.first(), selection);
    }

    void allVisibleRunsGoThroughTheHook_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("engine speed") << 0;
        QTest::newRow("dyno speed") << 1;
        QTest::newRow("run time") << 2;
    }

    void allVisibleRunsGoThroughTheHook()
    {
        QFETCH(int, kind);
        RunRangeDialog dialog(run.get(), nullptr);
        boxOf(dialog, boxNames[kind][0])->slot_setValueSI(3.0);
        boxOf(dialog, boxNames[kind][1])->slot_setValueSI(9.0);
        buttonOf(dialog, kind, true)->click();
        QCOMPARE(visibleRunCalls.size(), 1);
        // The bounds as the boxes hold them (rounded to the decimals of their unit).
        QCOMPARE(visibleRunCalls.first(),
                 std::make_tuple(kind, boxOf(dialog, boxNames[kind][0])->getValueSI(),
                                 boxOf(dialog, boxNames[kind][1])->getValueSI()));
        // Comparing the call with the boxes alone would also succeed if the boxes had ignored the
        // values set above, so one bound is checked against the number itself.
        QVERIFY(std::abs(std::get<1>(visibleRunCalls.first()) - 3.0) < 0.01);
        // The run itself is changed only by the hook; the plot shows its selection anyway.
        QCOMPARE(run->getSelection(), qMakePair(0.0, 20.0));
        // The recorder does not touch the run, so the plot receives the old 0 to 20 s and not 3 to
        // 9. The dialog reads the selection back from the run instead of passing on its own
        // bounds.
        QCOMPARE(plotSelections, (QList<QPair<double, double>>{{0.0, 20.0}}));
    }

    void markedSpanIsForwardedOnly()
    {
        RunRangeDialog dialog(run.get(), nullptr);
        QSignalSpy spy(&dialog, &RunRangeDialog::signal_newSelection);
        // The box may hold a value stored by an earlier test, so it is compared with its own
        // earlier reading and not with a fixed number.
        const double before = boxOf(dialog, "runTimeMin")->getValueSI();
        QVERIFY(markSpan);
        markSpan(3.25, 7.5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toDouble(), 3.25);
        QCOMPARE(spy.first().at(1).toDouble(), 7.5);
        QCOMPARE(run->getSelection(), qMakePair(0.0, 20.0));
        QCOMPARE(boxOf(dialog, "runTimeMin")->getValueSI(), before);
    }

    // With the SETTINGS tab in the main window, the dialog's mode box follows its box both ways.
    void modeLinkedToTheSettingsTab()
    {
        QMainWindow window;
        // The dialog finds the settings box through the global main window and the box's object
        // name, so both must be in place before the dialog is built.
        QMainWindow* const previous = std::exchange(mainWindow, &window);
        auto* settingsBox = new QComboBox(&window);
        settingsBox->setObjectName(QStringLiteral("comboBox_settings_defaultDisplayRangeSelectionMode"));
        settingsBox->addItems({"backward", "forward", "whole"});
        settingsBox->setCurrentIndex(1);
        {
            RunRangeDialog dialog(run.get(), nullptr);
            QComboBox* mode = dialog.selectionModeComboBox();
            QCOMPARE(mode->count(), 3);
            // The text is the one given to the settings box, not the "Whole run" that firstOpening
            // sees, so the entries come from that box when it exists.
            QCOMPARE(mode->itemText(2), QStringLiteral("whole"));
            QCOMPARE(mode->currentIndex(), 1);
            mode->setCurrentIndex(2);
            QCOMPARE(settingsBox->currentIndex(), 2);
            settingsBox->setCurrentIndex(0);
            QCOMPARE(mode->currentIndex(), 0);
        }
        // The settings box outlives the dialog and still works.
        settingsBox->setCurrentIndex(1);
        // The window is local to this function, so the global pointer has to stop referring to it
        // before the function ends.
        mainWindow = previous;
    }

    void withoutPlotHook()
    {
        // set returns the hook it replaces, which is kept so that later tests get the recording
        // plot back. With no hook, the dialog must still open and select.
        const auto previous = RunRangeHooks::hooks().createPlot.set(nullptr);
        {
            RunRangeDialog dialog(run.get(), nullptr);
            boxOf(dialog, "runTimeMin")->slot_setValueSI(1.0);
            boxOf(dialog, "runTimeMax")->slot_setValueSI(2.0);
            buttonOf(dialog, 2, false)->click();
            QCOMPARE(run->getSelection(), qMakePair(1.0, 2.0));
        }
        RunRangeHooks::hooks().createPlot.set(previous);
    }
};

VARNIX_TEST_MAIN(TestRunRangeDialog)
#include "tst_runrangedialog.moc"
