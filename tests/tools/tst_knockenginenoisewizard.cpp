/*
 * Tests how a noise characteristic is computed from engine speed and audio level, and how the
 * wizard turns a selection on a recorded run into points of a dyno setting. The computation is
 * checked from a table of small inputs. The wizard tests write a run file into a temporary folder,
 * answer the file dialog with its path, and then drive the wizard through its plot signal, editors
 * and load button. The file dialog runner, the access lock and the opened runs are shared program
 * state, so init() builds a new fixture for each test and cleanup() undoes that state.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/access/AccessControlManager.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/MessageCapture.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tools/KnockEngineNoiseWizard.h"
#include "tools/KnockNoiseCharacteristic.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using Values = QList<double>;
using Points = QList<QPointF>;

// One revolution per minute in rad/s. Multiplying by it turns rpm into the unit the channels and
// editors hold, dividing turns it back: 500 * rpm is about 52.36 rad/s.
constexpr double rpm = 2.0 * M_PI / 60.0;

// The settings the audio level and the knock characteristic need, beside the recalculation's.
class KnockWizardSchema : public RecalcTestSchema
{
public:
    KnockWizardSchema()
    {
        // The count of 2 declares the setting for inputs 0 and 1, so the setting exists for the
        // second input even though noiseRun() records a level for the first one alone.
        add(IdAudioKnockEngineNoise, QStringLiteral("audio_%1_knock_engineNoise"), 2, WidgetPointVectorEditor);
        add(IdPidDetails, QStringLiteral("pidDetails"), 1, WidgetComboBox);
    }
};

// A 20 s pull (engine 2000 -> 7000 rpm) whose audio input 0 level, recorded every
// 100 ms, rises with engine speed: 0.1 + 0.1 * (rpm / 7000).
RecalcRunSpec_t noiseRun(bool withLevel = true)
{
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(20.0);
    // The lambda is stored in the spec and can run after noiseRun() has returned, so it holds its
    // own copy of the flag instead of a reference to a parameter that is gone by then.
    spec.extra = [withLevel](RunFileFixture& f) {
        if (!withLevel)
            return;
        QList<channelFrame_t> records;
        // The level is recorded for one second longer than the pull, 211 records in total, so a
        // selection from 0 to 21 s does not run out of level data before the pull ends.
        for (quint32 ms = 0; ms <= 21000; ms += 100) {
            // The pull gives engine speed in rad/s; the level formula wants rpm. At 3500 rpm the
            // record holds 0.1 + 0.1 * 0.5 = 0.15, at 7000 rpm it holds 0.2.
            const double engine = RecalcRunWriter::rollerPullAt(ms / 1000.0).engineSpeed / rpm;
            records.append({0.1 + 0.1 * engine / 7000.0, 1, ms});
        }
        f.writeFrames("channel", records, 2, 0);
        f.writeText("/files", "miscChannelsDescriptor", "1,audio_1_level\n");
    };
    return spec;
}

// Puts a runner in place of the real file dialog, so nothing waits for a user. An empty path plays
// the user who cancels. The runner stays installed until cleanup() clears it, and has to be set
// before the wizard asks for a file.
void answerFileDialog(const QString& path)
{
    PathSaver::setFileDialogRunner([path](QFileDialog& dialog) {
        if (path.isEmpty())
            return int(QDialog::Rejected);
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(QFileInfo(path).fileName());
        return int(QDialog::Accepted);
    });
}

// Runs `answer` on the wizard once it runs modally.
void answerWizard(const std::function<void(KnockEngineNoiseWizard*)>& answer)
{
    // The timer fires inside the wizard's own event loop, which is why this is called before the
    // constructor that blocks. If no wizard is the active modal widget yet, the call schedules
    // itself again 20 ms later. The function is captured by copy because the caller's object may
    // be gone when the timer fires.
    QTimer::singleShot(20, [answer] {
        if (auto* w = qobject_cast<KnockEngineNoiseWizard*>(QApplication::activeModalWidget()))
            answer(w);
        else
            answerWizard(answer);
    });
}

} // namespace

// Holds one fixture and schema per test and one temporary folder for the whole class. The file
// counter is not reset between tests, so two runs do not share a file name.
class TestKnockEngineNoiseWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    std::unique_ptr<KnockWizardSchema> schema;
    QTemporaryDir dir;
    int counter = 0;

    // Gives an empty path when writing fails. answerFileDialog() takes that as a cancelled dialog,
    // so a failed write ends in a failed check of the wizard and not in a stale file being read.
    QString writeRun(const RecalcRunSpec_t& spec)
    {
        const QString path = dir.filePath(QStringLiteral("noise%1.h5").arg(++counter));
        return RecalcRunWriter::write(path, spec) ? path : QString();
    }

    // Prepares a wizard on a fresh run without entering a modal loop, so the caller can go on
    // driving it. The file dialog's answer has to be in place before openRun() asks for it. The
    // result is null when the run does not open, so callers check it first.
    std::unique_ptr<KnockEngineNoiseWizard> opened(int audioInput = 0)
    {
        answerFileDialog(writeRun(noiseRun()));
        auto wizard
            = std::make_unique<KnockEngineNoiseWizard>(audioInput, nullptr, KnockEngineNoiseWizard::Opening::Prepare);
        return wizard->openRun() ? std::move(wizard) : nullptr;
    }

    // Returns the registry's own editor for the input, the place the wizard loads its points into.
    // The pointer is not owned here and is fetched anew after the wizard has written.
    AbstractPointVectorEditor* noiseSetting(int input)
    {
        return fixture->registry()
            .getSetting(IdAudioKnockEngineNoise, input)
            ->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
        // The schema is added on top of the fixture's declared registry, so it is created after
        // the fixture and released before it in cleanup().
        schema = std::make_unique<KnockWizardSchema>();
        fixture->storeValue(QStringLiteral("spinBox_settings_resampleFrequency"), 50);
    }

    void cleanup()
    {
        // The order matters: the runs are closed while the schema and the fixture still exist, and
        // the fixture goes last. Unlocking here also covers a test that stopped at a failed check
        // while the lock was on.
        PathSaver::setFileDialogRunner({});
        accessControlManager.unlock();
        openedRunsManager.closeAllRuns();
        schema.reset();
        fixture.reset();
    }

    void characteristic_data()
    {
        QTest::addColumn<Values>("speeds");
        QTest::addColumn<Values>("levels");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<Values>("expected");
        QTest::addColumn<double>("maxSpeed");
        QTest::addColumn<int>("leftOut");
        // The number of points is ceil(top / resolution) + 1, here 3000 / 500 + 1 = 7. A point
        // takes the larger level of the bin that starts at it and the bin below: no sample lies in
        // 1500 to 2000 rpm, so the point at 1500 repeats the 3 measured at 1400.
        QTest::newRow("3000 rpm at 500 rpm: 7 points")
            << Values{0, 700, 1400, 2100, 2600, 3000} << Values{1, 2, 3, 4, 5, 6} << 500.0 << 1.0
            << Values{1, 2, 3, 3, 4, 5, 6} << 50000.0 << 0;
        QTest::newRow("widening uses the values from before the pass")
            << Values{100, 1100} << Values{0.2, 0.5} << 500.0 << 1.0 << Values{0.2, 0.2, 0.5, 0.5} << 50000.0 << 0;
        // Spreading to the neighbouring point comes before filling the gaps. The 0.2 at 100 rpm
        // reaches the points at 0 and 500, the 0.5 at 2100 rpm those at 2000 and 2500, and the
        // points at 1000 and 1500 are then filled from above with 0.5.
        QTest::newRow("empty bins take the next filled bin above")
            << Values{100, 2100} << Values{0.2, 0.5} << 500.0 << 1.0 << Values{0.2, 0.2, 0.5, 0.5, 0.5, 0.5} << 50000.0
            << 0;
        // The factor applies to the finished points: 0.5, 0.5 and 0.25 become 0.6, 0.6 and 0.3.
        QTest::newRow("tolerance 120 %") << Values{100, 600} << Values{0.5, 0.25} << 500.0 << 1.2
                                         << Values{0.6, 0.6, 0.3} << 50000.0 << 0;
        // The bin index is cut towards zero. -100 / 500 gives bin 0, so its 0.3 counts and beats
        // the 0.1 at 400 rpm, while -600 / 500 gives bin -1 and its 0.9 is dropped.
        QTest::newRow("speeds below the first bin")
            << Values{-600, -100, 400} << Values{0.9, 0.3, 0.1} << 500.0 << 1.0 << Values{0.3, 0.3} << 50000.0 << 0;
        QTest::newRow("NaN speed or level counts for nothing")
            << Values{NAN, 100, 200} << Values{0.9, NAN, 0.4} << 500.0 << 1.0 << Values{0.4, 0.4} << 50000.0 << 0;
        QTest::newRow("no resolution") << Values{100} << Values{0.4} << 0.0 << 1.0 << Values{} << 50000.0 << 0;
        // A glitch of the speed signal would ask for terabytes of bins.
        QTest::newRow("glitch above the highest speed left out")
            << Values{100, 1e12, 600, INFINITY} << Values{0.2, 0.9, 0.3, 0.9} << 500.0 << 1.0 << Values{0.2, 0.3, 0.3}
            << 50000.0 << 1;
        // The limit is inclusive: 1000 rpm with a limit of 1000 is kept, nothing is reported as
        // left out and the last point is at 1000. In the row above, the infinite speed is skipped
        // without being counted, so the count there is 1.
        QTest::newRow("the highest speed itself counts")
            << Values{100, 1000} << Values{0.2, 0.3} << 500.0 << 1.0 << Values{0.2, 0.2, 0.3} << 1000.0 << 0;
        // With both samples left out the top speed stays 0, which still gives one point at 0 rpm
        // with level 0, not an empty list.
        QTest::newRow("only glitches") << Values{2e6, 3e6} << Values{0.2, 0.3} << 500.0 << 1.0 << Values{0.0} << 50000.0
                                       << 2;
    }

    void characteristic()
    {
        QFETCH(Values, speeds);
        QFETCH(Values, levels);
        QFETCH(double, resolution);
        QFETCH(double, tolerance);
        QFETCH(Values, expected);
        QFETCH(double, maxSpeed);
        QFETCH(int, leftOut);
        // Starts at a value the function cannot report, so the comparison also shows that the
        // count was written.
        qsizetype left = -1;
        const Points points = knockNoiseCharacteristic(speeds, levels, resolution, tolerance, maxSpeed, &left);
        QCOMPARE(left, qsizetype(leftOut));
        QCOMPARE(points.size(), expected.size());
        for (qsizetype k = 0; k < points.size(); ++k) {
            QCOMPARE(points.at(k).x(), double(k) * resolution);
            QVERIFY2(std::abs(points.at(k).y() - expected.at(k)) < 1e-12,
                     qPrintable(QStringLiteral("point %1: %2").arg(k).arg(points.at(k).y())));
        }
    }

    void wizardOnARun()
    {
        auto wizard = opened();
        QVERIFY(wizard);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Knock Engine Noise Wizard"));
        QCOMPARE(wizard->size(), QSize(700, 700));
        QVERIFY(!wizard->loadButton()->isEnabled());
        QVERIFY(wizard->comparisonPlot()->curve(0)->data()->isEmpty());
        QCOMPARE(wizard->toleranceEditor()->minimumSI(), 0.9);
        QCOMPARE(wizard->toleranceEditor()->maximumSI(), 2.0);
        QCOMPARE(wizard->toleranceEditor()->getValueSI(), 1.0);
        QVERIFY(std::abs(wizard->resolutionEditor()->getValueSI() - 500 * rpm) < 1e-3);

        // Emits what a drag over the plot would emit, here a range that covers the whole pull. The
        // load button becomes enabled only with a selection, as the check before this showed.
        emit wizard->rangePlot()->signal_newSelection(0.0, 21.0);
        QVERIFY(wizard->loadButton()->isEnabled());
        RunData* run = wizard->runData();
        const QList<double>& engine = run->getVectorChannel(ChannelId::engineSpeed, 0)->getRawValues();
        const QList<double>& level = run->getVectorChannel(ChannelId::audioLevel, 0)->getRawValues();
        double top = 0.0;
        for (int i = wizard->selectionStart(); i < wizard->selectionStart() + wizard->selectionCount(); ++i)
            if (std::isfinite(engine.at(i)))
                top = qMax(top, engine.at(i));
        const Points points = wizard->characteristic();
        // The small term keeps rounding from adding a point when the top lies on a multiple of the
        // resolution. A top of 6800 rpm gives ceil(13.6) + 1 = 15 points, and 7000 rpm gives 15 as
        // well, not 16.
        QCOMPARE(points.size(), qsizetype(std::ceil(top / (500 * rpm) - 1e-9)) + 1);
        // The characteristic lies on or above the measured noise.
        for (int i = wizard->selectionStart(); i < wizard->selectionStart() + wizard->selectionCount(); ++i) {
            if (!std::isfinite(engine.at(i)) || !std::isfinite(level.at(i)))
                continue;
            // The cut index names the point at or below the sample's speed: 2300 rpm at 500 rpm
            // gives k = 4, the point at 2000 rpm.
            const qsizetype k = qsizetype(engine.at(i) / (500 * rpm));
            QVERIFY2(points.at(k).y() >= level.at(i) - 1e-12, qPrintable(QString::number(engine.at(i) / rpm)));
        }
        for (qsizetype k = 0; k < points.size(); ++k)
            QVERIFY(std::abs(points.at(k).x() - k * 500 * rpm) < 1e-6);
        QCOMPARE(wizard->comparisonPlot()->curve(1)->dataCount(), int(points.size()));

        // Tolerance and resolution recompute from the same selection.
        wizard->toleranceEditor()->slot_setValueSI(1.2);
        // The points taken before the change are a copy made at tolerance 1.0, so the recomputed
        // ones have to be 1.2 times as high.
        for (qsizetype k = 0; k < points.size(); ++k)
            QVERIFY(std::abs(wizard->characteristic().at(k).y() - 1.2 * points.at(k).y()) < 1e-12);
        wizard->resolutionEditor()->slot_setValueSI(1000 * rpm);
        QCOMPARE(wizard->characteristic().size(), qsizetype(std::ceil(top / (1000 * rpm) - 1e-9)) + 1);

        // Loaded into the setting of the input.
        wizard->loadButton()->click();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        const Points stored = noiseSetting(0)->getVector();
        QCOMPARE(stored.size(), wizard->characteristic().size());
        for (qsizetype k = 0; k < stored.size(); ++k)
            QVERIFY(std::abs(stored.at(k).x() - wizard->characteristic().at(k).x()) < 1e-9);
    }

    // One sample of 10^12 rpm: left out, said on screen, and the points end at the run's real top.
    void speedGlitchIsLeftOut()
    {
        auto wizard = opened();
        QVERIFY(wizard);
        QVERIFY(wizard->glitchNotice()->isHidden());
        emit wizard->rangePlot()->signal_newSelection(0.0, 21.0);
        const qsizetype sound = wizard->characteristic().size();
        QVERIFY(sound > 1);
        QVERIFY(wizard->glitchNotice()->isHidden());
        VectorChannel* engine = wizard->runData()->getVectorChannel(ChannelId::engineSpeed, 0);
        const int middle = wizard->selectionStart() + wizard->selectionCount() / 2;
        const double kept = engine->getRawValues().at(middle);
        // Changes the sample in the run itself. The wizard notices nothing until the selection is
        // emitted again, which makes it recompute from the changed data.
        engine->getRawValuesForWrite()[middle] = 1e12 * rpm;
        QElapsedTimer clock;
        clock.start();
        emit wizard->rangePlot()->signal_newSelection(0.0, 21.0);
        // Bins reaching up to the glitch would take far longer than this bound, so the time is
        // checked as well as the result.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(20 * 550), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(wizard->characteristic().size(), sound);
        QVERIFY(!wizard->glitchNotice()->isHidden());
        QVERIFY2(wizard->glitchNotice()->text().startsWith(QStringLiteral("1 samples faster than 50000 ")),
                 qPrintable(wizard->glitchNotice()->text()));
        QVERIFY(wizard->glitchNotice()->text().endsWith(QStringLiteral("were left out: no engine turns that fast.")));
        QVERIFY(wizard->loadButton()->isEnabled());
        // With the sample restored, the same selection has to hide the notice again: it follows
        // the current selection and does not stay on once shown.
        engine->getRawValuesForWrite()[middle] = kept;
        emit wizard->rangePlot()->signal_newSelection(0.0, 21.0);
        QVERIFY(wizard->glitchNotice()->isHidden());
    }

    void loadRefusedWhileLocked()
    {
        auto wizard = opened();
        QVERIFY(wizard);
        emit wizard->rangePlot()->signal_newSelection(0.0, 21.0);
        const Points before = noiseSetting(0)->getVector();
        QString key;
        // Looks for the protection key on the editor and then on its parents, as the key may sit
        // on an enclosing widget. A widget without the property gives an empty string, so the walk
        // goes on.
        for (const QWidget* w = noiseSetting(0); w && key.isEmpty(); w = w->parentWidget())
            key = w->property("acmKey").toString();
        QVERIFY(!key.isEmpty());
        accessControlManager.protect(key);
        accessControlManager.lock();
        MessageCapture boxes;
        wizard->loadButton()->click();
        QCOMPARE(boxes.lastText(), QStringLiteral("Configuration protected"));
        // Rejected is also the result a dialog starts with, so this shows that the click did not
        // accept it.
        QCOMPARE(wizard->result(), int(QDialog::Rejected));
        QCOMPARE(noiseSetting(0)->getVector(), before);
        accessControlManager.unlock();
        // cleanup() unlocks but does not take the key back, so the protection is removed here,
        // before the next test loads points into the same setting.
        accessControlManager.unprotect(key);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("audioInput");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a run file") << "broken" << 0 << "Error opening run data file";
        QTest::newRow("no audio level") << "silent" << 0 << "Audio level channel not available";
        // Inputs count from 0 while the channel names count from 1: the run's audio_1_level is
        // input 0, so input 1 has no level to use.
        QTest::newRow("input past the run's") << "noise" << 1 << "Audio level channel not available";
        QTest::newRow("cancelled") << "" << 0 << "";
    }

    void failures()
    {
        QFETCH(QString, file);
        QFETCH(int, audioInput);
        QFETCH(QString, message);
        QString path;
        if (file == QLatin1String("broken")) {
            path = dir.filePath(QStringLiteral("broken.h5"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no run");
        } else if (file == QLatin1String("silent")) {
            path = writeRun(noiseRun(false));
        } else if (file == QLatin1String("noise")) {
            path = writeRun(noiseRun());
        }
        answerFileDialog(path);
        MessageCapture boxes;
        // The constructor returns without a modal loop: none ran.
        KnockEngineNoiseWizard wizard(audioInput, nullptr);
        // A run file that does not open is named with the cause below the text.
        QCOMPARE(boxes.lastText().section(QLatin1Char('\n'), 0, 0), message);
        if (file == QLatin1String("broken"))
            QCOMPARE(boxes.lastText().section(QLatin1Char('\n'), 1, 1), path);
        QCOMPARE(boxes.count(), message.isEmpty() ? 0 : 1);
    }

    void constructorRunsModally()
    {
        answerFileDialog(writeRun(noiseRun()));
        bool seen = false;
        // Has to be scheduled before the constructor below, which does not return until the dialog
        // closes. The click on the load button is what ends the dialog, and the captured flag
        // lives longer than that loop.
        answerWizard([&seen](KnockEngineNoiseWizard* w) {
            seen = true;
            emit w->rangePlot()->signal_newSelection(0.0, 21.0);
            w->loadButton()->click();
        });
        KnockEngineNoiseWizard wizard(0, nullptr);
        QVERIFY(seen);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(noiseSetting(0)->getVector(), wizard.characteristic());
    }
};

VARNIX_TEST_MAIN(TestKnockEngineNoiseWizard)
#include "tst_knockenginenoisewizard.moc"
