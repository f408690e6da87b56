/*
 * Drives the two inertia calibration dialogs from experiments with known inertias and checks the
 * values they calculate, show and store. A helper writes the experiment as a run file, an injected
 * file dialog answer picks it, and emitting the plot's selection signal triggers the calculation,
 * whose results are read back through the dialog's accessors, labels and buttons. Accepted results
 * are then looked up in the dyno settings or in the run file itself. The file dialog runner, the
 * access lock and the list of opened runs are global state, so the tests rely on cleanup() to
 * reset them. The file dialog answer must be installed before a dialog asks for its file.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "InertiaExperimentWriter.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/access/AccessControlManager.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"
#include "RunFileFixture.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrateInertiaFallingMass.h"
#include "tools/CalibrateInertiaHardBraking.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using InertiaExperimentWriter::FallingMass_t;
using InertiaExperimentWriter::HardBraking_t;

// Answers the next run-file dialog with the file; an empty name cancels it.
void answerFileDialog(const QString& path)
{
    // The runner stays installed until another call replaces it or cleanup() passes an empty one.
    // It outlives this function, hence the path is captured by value.
    PathSaver::setFileDialogRunner([path](QFileDialog& dialog) {
        if (path.isEmpty())
            return int(QDialog::Rejected);
        // The directory goes first, because the selection that follows carries just the bare file
        // name.
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(QFileInfo(path).fileName());
        return int(QDialog::Accepted);
    });
}

// Runs `answer` on the first modal dialog of type T; `seen` tells whether one ran.
template<typename T> void answerModal(const std::function<void(T*)>& answer, bool* seen, int tries = 200)
{
    // A modal loop blocks its caller, so the answer has to be queued beforehand and runs from
    // inside that loop. Attempts are 20 ms apart and tries counts down from 200 to 0, which makes
    // 201 attempts or about four seconds. The bool behind seen must live that long.
    QTimer::singleShot(20, [answer, seen, tries] {
        // A modal widget of another type gives null here and is treated like no dialog yet.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Once the tries are used up nothing is queued any more and *seen keeps its value, so
            // the caller has to check it.
            if (tries > 0)
                answerModal<T>(answer, seen, tries - 1);
            return;
        }
        *seen = true;
        answer(dialog);
        // An answer that left the dialog open would keep the modal loop running and hang the test,
        // so the dialog is rejected.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Returns a reference into the run's own samples, so a write changes the open experiment in place.
// The dialog's results follow after the next selection signal, which is why the tests emit one
// after each edit.
QList<double>& rawForWrite(RunData* run, ChannelId id)
{
    return run->getVectorChannel(id, 0)->getRawValuesForWrite();
}

// Index of the last sample at or before t, for ascending times. With samples at 0, 0.005 and
// 0.010, t = 0.007 gives 1. A time before the first sample gives 0, as does an empty channel.
int sampleAt(RunData* run, double t)
{
    const QList<double>& time = run->getTimeChannel()->getRawValues();
    int index = 0;
    for (int i = 0; i < int(time.size()) && time.at(i) <= t; ++i)
        index = i;
    return index;
}

// Flattens a layout into comparable strings: labels and buttons by their text, other widgets by
// class name. Items without a widget, such as spacers, are skipped, so positions in the list can
// be lower than those in the layout.
QStringList layoutTexts(QLayout* layout)
{
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QPushButton*>(w))
            texts << button->text();
        else if (w)
            texts << QString::fromLatin1(w->metaObject()->className());
    }
    return texts;
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so every row gets a new fixture and
// schema, while the temporary directory and the file counter last for the whole object.
class TestInertiaExperiments : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    // Declared after the fixture and therefore destroyed before it, the same order that cleanup()
    // uses.
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    // Incremented before use, so the files are experiment1.h5, experiment2.h5 and so on, and no
    // row overwrites the run of an earlier one.
    int counter = 0;

    // Returns an empty path when writing fails. The dialog helpers turn that into a null dialog,
    // which the caller's QVERIFY reports.
    QString writeRun(const RecalcRunSpec_t& spec)
    {
        const QString path = dir.filePath(QStringLiteral("experiment%1.h5").arg(++counter));
        return RecalcRunWriter::write(path, spec) ? path : QString();
    }

    double settingValue(DynoSettingId id, int instance)
    {
        // Declaring first lets this be called right after fixture->restart().
        fixture->registry().declareIfNeeded();
        return fixture->registry().getSetting(id, instance)->getValue().toDouble();
    }

    // The falling-mass dialog on the experiment, its pulling mass set.
    std::unique_ptr<CalibrateInertiaFallingMass> fallingMassDialog(const FallingMass_t& e,
                                                                   QList<double>* loss = nullptr)
    {
        // The loss model is replaced in the specification, before the file is written, so the
        // dialog meets it as recorded data. A null loss keeps the model that the experiment brings
        // along.
        RecalcRunSpec_t spec = InertiaExperimentWriter::fallingMass(e);
        if (loss)
            InertiaExperimentWriter::setSetting(spec, "lossModel", QVariant::fromValue(*loss));
        const QString path = writeRun(spec);
        if (path.isEmpty())
            return nullptr;
        answerFileDialog(path);
        // Opening::Prepare leaves the file dialog to the explicit openExperiment() call and starts
        // no modal loop, so the test keeps control and can inspect the dialog.
        auto dialog = std::make_unique<CalibrateInertiaFallingMass>(nullptr, quint8(0),
                                                                    CalibrateInertiaFallingMass::Opening::Prepare);
        if (!dialog->openExperiment())
            return nullptr;
        // The mass is entered by hand in this tool, so the helper supplies the one the experiment
        // was built with. Without it the calculated inertia would belong to some other mass.
        dialog->pullingMassEditor()->slot_setValueSI(e.mass);
        return dialog;
    }

    // Same path as fallingMassDialog(), without a mass to enter. Null means that the file could
    // not be written or opened.
    std::unique_ptr<CalibrateInertiaHardBraking> hardBrakingDialog(const HardBraking_t& e)
    {
        const QString path = writeRun(InertiaExperimentWriter::hardBraking(e));
        if (path.isEmpty())
            return nullptr;
        answerFileDialog(path);
        auto dialog = std::make_unique<CalibrateInertiaHardBraking>(nullptr, quint8(0),
                                                                    CalibrateInertiaHardBraking::Opening::Prepare);
        // The explicit move is needed because a local inside a conditional expression is not moved
        // implicitly, and a unique_ptr cannot be copied.
        return dialog->openExperiment() ? std::move(dialog) : nullptr;
    }

private slots:
    // A failure here makes QtTest skip the test functions, which could not write their run files
    // anyway.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The fixture comes first, since the registry and the stored values are reached through it.
    // The resample frequency is stored before a test opens a run.
    void init()
    {
        fixture = std::make_unique<DynoTestFixture>(1);
        fixture->registry().declareIfNeeded();
        schema = std::make_unique<RecalcTestSchema>();
        fixture->storeValue(QStringLiteral("spinBox_settings_resampleFrequency"), 200);
    }

    // QtTest runs this even when a check has failed and returned early, so a test that stops while
    // the settings are locked leaves no lock behind. Dialogs are locals of the tests and are
    // already gone when the runs are closed.
    void cleanup()
    {
        PathSaver::setFileDialogRunner({});
        accessControlManager.unlock();
        openedRunsManager.closeAllRuns();
        schema.reset();
        fixture.reset();
    }

    // (J + m r²) α = m g r - P/ω: the average over the mass's fall is the
    // roller's inertia when the old inertia is the true one. (Without a loss
    // model the tool refuses to answer.)
    void fallingMassRecoversInertia_data()
    {
        // The inertia column is what the experiment is built on and the answer expected; the
        // recorded column is what the dialog must show as the old value.
        QTest::addColumn<double>("inertia");
        QTest::addColumn<double>("recorded");
        QTest::addColumn<double>("c1");
        QTest::addColumn<double>("c2");
        QTest::newRow("loss, old inertia right") << 2.0 << 2.0 << 20.0 << 1.0;
        QTest::newRow("heavy roller") << 8.0 << 8.0 << 5.0 << 0.5;
    }

    void fallingMassRecoversInertia()
    {
        QFETCH(double, inertia);
        QFETCH(double, recorded);
        QFETCH(double, c1);
        QFETCH(double, c2);
        FallingMass_t e;
        e.inertia = inertia;
        e.recordedInertia = recorded;
        e.c1 = c1;
        e.c2 = c2;
        auto dialog = fallingMassDialog(e);
        QVERIFY(dialog);
        QCOMPARE(dialog->rollerRadius(), InertiaExperimentWriter::RollerRadius);
        QCOMPARE(dialog->oldRollerInertia(), recorded);
        QVERIFY(dialog->lossModelLabel()->text().startsWith(QStringLiteral("Loss(")));
        // No range is selected yet, so there is no result to load.
        QVERIFY(!dialog->acceptButton()->isEnabled());

        MessageCapture boxes;
        // Emitting the plot's signal stands in for a user dragging the range. The results are read
        // straight afterwards, without returning to the event loop.
        emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
        RunData* run = dialog->runData();
        QCOMPARE(dialog->selectionStart(), sampleAt(run, 1.5));
        // The range is half-open: the sample at its end is not counted. If the two times fell on
        // samples 300 and 1100, the count would be 800 and the last sample used 1099.
        QCOMPARE(dialog->selectionCount(), sampleAt(run, 5.5) - sampleAt(run, 1.5));
        // The tolerance is relative: 0.04 for an inertia of 2 and 0.16 for 8.
        QVERIFY2(std::abs(dialog->averageInertia() - inertia) < 0.02 * inertia,
                 qPrintable(QString::number(dialog->averageInertia())));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(dialog->lastReport().isEmpty());
        QVERIFY(dialog->acceptButton()->isEnabled());
        QCOMPARE(dialog->resultLabel()->text(),
                 QStringLiteral("Average inertia = ") + QString::asprintf("%f kg*m²", dialog->averageInertia()));
        // One plotted point per selected sample.
        QCOMPARE(dialog->comparisonPlot()->curve(0)->dataCount(), dialog->selectionCount());
        QVERIFY(!dialog->comparisonPlot()->valueAxis(1)->visible());

        // A different mass is a different experiment: the result follows it.
        const double average = dialog->averageInertia();
        // No new selection is emitted, so the editor itself has to trigger the calculation. In the
        // formula above the mass enters as m r (g - r α) / α, which grows with m as long as r α
        // stays below g.
        dialog->pullingMassEditor()->slot_setValueSI(e.mass * 1.1);
        QVERIFY(dialog->averageInertia() > average);
    }

    // Pins the form's wording and order, then follows one result from the button into the settings
    // and through a restart.
    void fallingMassFormAndResultAcrossRestart()
    {
        FallingMass_t e;
        auto dialog = fallingMassDialog(e);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Falling Mass Inertia Calibration"));
        QCOMPARE(dialog->size(), QSize(700, 900));
        const QStringList texts = layoutTexts(dialog->mainLayout());
        // Compares the first twelve entries of the layout. The loss label is taken from the dialog
        // because its text depends on the loaded model.
        QCOMPARE(
            texts.mid(0, 12),
            QStringList(
                {QStringLiteral("This tool allows calculating roller inertia from experiment, where the "
                                "roller is accelerated by falling mass connected to the roller by a rope "
                                "through a pulley."),
                 QStringLiteral("1. Load Loss Model (click the box with right mouse button):"),
                 dialog->lossModelLabel()->text(),
                 QStringLiteral("2. Select range where roller was accelerated by calibration mass:"),
                 QStringLiteral("RangeSelectionPlot"), QStringLiteral("3. Enter calibration pulling mass value:"),
                 QStringLiteral("SpinBoxWithUnit"), QStringLiteral("4. Here is calculated inertia for selected range:"),
                 QStringLiteral("VectorScatterPlot"), QStringLiteral("5. And average inertia value from this range:"),
                 QStringLiteral("Average inertia = x kg*m²"), QStringLiteral("Load calculated value to settings")}));
        QCOMPARE(dialog->pullingMassEditor()->objectName(), QStringLiteral("calibrateInertia_pullingMass"));
        // The lower limit keeps the mass above zero.
        QCOMPARE(dialog->pullingMassEditor()->minimumSI(), 0.001);
        // With this policy Qt reports a right click as a signal, which the menu promised in step 1
        // depends on.
        QCOMPARE(dialog->lossModelLabel()->contextMenuPolicy(), Qt::CustomContextMenu);

        emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
        const double average = dialog->averageInertia();
        // click() does nothing on a disabled button, so this relies on the selection above having
        // produced a result.
        dialog->acceptButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(std::abs(settingValue(IdInertia, 0) - average) < 1e-6);
        // With the dialog gone and the fixture restarted, the second read has to come from stored
        // data.
        dialog.reset();
        fixture->restart();
        QVERIFY(std::abs(settingValue(IdInertia, 0) - average) < 1e-6);
        // The pulling mass is kept too.
        QCOMPARE(fixture->storedValue(QStringLiteral("calibrateInertia_pullingMass")).toDouble(), e.mass);
    }

    // Runs one dialog through bad samples and an empty range. Each edit of a sample is undone
    // before the next case, so the cases do not affect one another.
    void fallingMassChecks()
    {
        FallingMass_t e;
        auto dialog = fallingMassDialog(e);
        QVERIFY(dialog);
        RunData* run = dialog->runData();
        emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
        const double first = dialog->averageInertia();
        const QString firstText = dialog->resultLabel()->text();
        QVERIFY(dialog->acceptButton()->isEnabled());

        // A sample of exactly zero acceleration ends the calculation: the old result stays.
        QList<double>& alpha = rawForWrite(run, ChannelId::rollerRotationalAcceleration);
        // Time 2.0 lies within both 1.0 to 4.0 and 1.5 to 5.5, so this one sample can spoil either
        // selection.
        const int k = sampleAt(run, 2.0);
        const double kept = alpha.at(k);
        alpha[k] = 0.0;
        // Must be registered before the signal is emitted. QtTest also fails the test if the
        // expected message does not arrive.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Selected range with 0 acceleration")));
        // The range differs from the first one, so an identical average shows that the old result
        // was kept and not calculated again.
        emit dialog->rangePlot()->signal_newSelection(1.0, 4.0);
        QCOMPARE(dialog->averageInertia(), first);
        QCOMPARE(dialog->resultLabel()->text(), firstText);
        alpha[k] = kept;

        // r α above g: the report, and the label shows the new average.
        alpha[k] = 45.0;
        {
            MessageCapture boxes;
            emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
            // A single sample is enough for the report. At α = 45 the product r α passes 9.8 for a
            // radius above 9.8 / 45, about 0.218.
            QCOMPARE(boxes.errorCount(), 1);
            QVERIFY(boxes.lastText().startsWith(QString(80, QLatin1Char('#')) + QStringLiteral("\nmaximum linear")));
            QVERIFY(!boxes.lastText().startsWith(QString(81, QLatin1Char('#'))));
            QVERIFY(boxes.lastText().endsWith(QStringLiteral("\nmaximum linear acceleration exceeded g=9.8m/s² !!")));
            // Unlike the zero sample, this one does not stop the calculation: the average is
            // replaced despite the error.
            QVERIFY(dialog->averageInertia() != first);
            QCOMPARE(dialog->resultLabel()->text(),
                     QStringLiteral("Average inertia = ") + QString::asprintf("%f kg*m²", dialog->averageInertia()));
        }
        // Undone although the next selection is empty, so that the run again holds its recorded
        // values.
        alpha[k] = kept;

        // A selection that ends before the first sample.
        emit dialog->rangePlot()->signal_newSelection(-3.0, -1.0);
        // Zero and negative counts both stand for an empty selection.
        QVERIFY(dialog->selectionCount() <= 0);
        // The button was enabled by earlier selections, so this shows that an empty range switches
        // it off again.
        QVERIFY(!dialog->acceptButton()->isEnabled());
    }

    void fallingMassLossModels_data()
    {
        QTest::addColumn<QList<double>>("loss");
        // An empty reportEnd means that no message box is expected.
        QTest::addColumn<QString>("reportEnd");
        QTest::newRow("empty: nothing computed") << QList<double>() << QString();
        QTest::newRow("three zeros") << QList<double>{0, 0, 0} << QStringLiteral("\nLoss model not loaded or invalid");
    }

    void fallingMassLossModels()
    {
        QFETCH(QList<double>, loss);
        QFETCH(QString, reportEnd);
        FallingMass_t e;
        auto dialog = fallingMassDialog(e, &loss);
        QVERIFY(dialog);
        MessageCapture boxes;
        emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
        // Neither model may lead to a value that can be loaded, whether or not a report appears.
        QVERIFY(!dialog->acceptButton()->isEnabled());
        if (reportEnd.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            // The label still shows its initial placeholder, so no average was written.
            QCOMPARE(dialog->resultLabel()->text(), QStringLiteral("Average inertia = x kg*m²"));
        } else {
            QCOMPARE(boxes.errorCount(), 1);
            // Just the end is compared, since the report has other text in front of it.
            QVERIFY(boxes.lastText().endsWith(reportEnd));
        }
    }

    // J α = -T - P/ω while braking: exact without loss for any old inertias,
    // and with a loss when the old total is the true one.
    void hardBrakingRecoversInertia_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("roller");
        QTest::addColumn<double>("drivetrain");
        QTest::addColumn<double>("c1");
        QTest::addColumn<double>("c2");
        QTest::addColumn<double>("omega0");
        // The old parts add up to 25, which leaves 5 unassigned. Each result is the total minus
        // the other old part, so the 5 goes to whichever is recalculated: 30 - 5 = 25 for the
        // roller or 30 - 20 = 10 for the drivetrain.
        QTest::newRow("30 = 20 + 5 + 5") << 30.0 << 20.0 << 5.0 << 0.0 << 0.0 << 60.0;
        // The old parts add up to 5 instead of 6, which must not matter without loss. The new
        // values are near 5 for the roller and 2 for the drivetrain.
        QTest::newRow("no loss, old values off") << 6.0 << 4.0 << 1.0 << 0.0 << 0.0 << 100.0;
        // Here 3.5 + 1.5 equals the total, so both calculated parts come out close to the old
        // ones.
        QTest::newRow("loss, old total right") << 5.0 << 3.5 << 1.5 << 20.0 << 1.0 << 100.0;
    }

    void hardBrakingRecoversInertia()
    {
        QFETCH(double, total);
        QFETCH(double, roller);
        QFETCH(double, drivetrain);
        QFETCH(double, c1);
        QFETCH(double, c2);
        QFETCH(double, omega0);
        HardBraking_t e;
        e.totalInertia = total;
        e.rollerInertia = roller;
        e.drivetrainInertia = drivetrain;
        e.c1 = c1;
        e.c2 = c2;
        e.omega0 = omega0;
        auto dialog = hardBrakingDialog(e);
        QVERIFY(dialog);
        QVERIFY(!dialog->loadRollerButton()->isEnabled());
        QVERIFY(!dialog->loadDrivetrainButton()->isEnabled());
        emit dialog->rangePlot()->signal_newSelection(1.5, 3.2);
        const double j = dialog->totalInertia();
        // Two percent allows 0.6 at a total of 30 and 0.1 at 5.
        QVERIFY2(std::abs(j - total) < 0.02 * total, qPrintable(QString::number(j)));
        // Compared with the calculated j, not the nominal total, so the two percent tolerance does
        // not enter this check or the label checks below.
        QCOMPARE(dialog->newRollerInertia(), j - drivetrain);
        QCOMPARE(dialog->newDrivetrainInertia(), j - roller);
        QCOMPARE(dialog->totalLabel()->text(),
                 QString::asprintf("Calculated Inertia = %f kg*m²\nOld Roller Inertia = %f kg*m²\nOld Drivetrain "
                                   "Inertia = %f kg*m²",
                                   j, roller, drivetrain));
        QCOMPARE(dialog->rollerLabel()->text(),
                 QString::asprintf("Roller Inertia = %f kg*m² - %f kgm² = %f kg*m²", j, drivetrain, j - drivetrain));
        QCOMPARE(dialog->drivetrainLabel()->text(),
                 QString::asprintf("Drivetrain Inertia = %f kg*m² - %f kgm² = %f kg*m²", j, roller, j - roller));
        QVERIFY(dialog->loadRollerButton()->isEnabled());
        QVERIFY(dialog->loadDrivetrainButton()->isEnabled());
        QCOMPARE(dialog->comparisonPlot()->curve(0)->dataCount(), dialog->selectionCount());
    }

    // The window at its own size as a user sees it (with VARNIX_SCREENSHOT_DIR set the
    // picture is saved there): every value axis title lies within its plot.
    void hardBrakingWindowShot()
    {
        // Colours and fonts are set up before the dialog is built, and the title lengths measured
        // below depend on the font.
        AppColors::init(false);
        AppFonts::init();
        HardBraking_t e;
        auto dialog = hardBrakingDialog(e);
        QVERIFY(dialog);
        emit dialog->rangePlot()->signal_newSelection(1.5, 3.2);
        dialog->show();
        // Sizes are measured only once the window is on screen and has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->size(), QSize(700, 700));
        // An immediate replot brings the axis rectangles up to date before they are read; a queued
        // one could leave old geometry in place.
        for (QCustomPlot* plot : dialog->findChildren<QCustomPlot*>())
            plot->replot(QCustomPlot::rpImmediateRefresh);
        // A title is centred on its axis and must lie within its plot.
        for (QCPAxis* axis : {dialog->rangePlot()->valueAxis(0), dialog->rangePlot()->valueAxis(1),
                              dialog->comparisonPlot()->valueAxis(0)}) {
            // A value axis title runs along the vertical axis, so its text width is held against
            // the plot's height. A title 200 pixels long centred at y = 150 covers 50 to 250 and
            // needs a plot at least 250 high.
            const int length = QFontMetrics(axis->labelFont()).boundingRect(QRect(), 0, axis->label()).width();
            const int centre = axis->axisRect()->center().y();
            QVERIFY2(
                centre - length / 2 >= 0 && centre + length / 2 <= axis->parentPlot()->height(),
                qPrintable(QString("%1: %2 on %3").arg(axis->label()).arg(length).arg(axis->parentPlot()->height())));
        }
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("hard_braking"), dialog.get());
    }

    // Takes one dialog through refused results, a locked settings page and finally both load
    // buttons. The order matters: the refusals come first with the run restored after each, and
    // the file is reread at the end, when the run has been closed.
    void hardBrakingResults()
    {
        HardBraking_t e;
        auto dialog = hardBrakingDialog(e);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Hard Braking Inertia Calibration"));
        QCOMPARE(dialog->size(), QSize(700, 700));
        QFormLayout* form = dialog->formLayout();
        QCOMPARE(form->rowCount(), 11);
        // Row 8 holds the total across both columns; rows 9 and 10, the last two, pair each result
        // with its own button.
        QCOMPARE(form->itemAt(8, QFormLayout::SpanningRole)->widget(), dialog->totalLabel());
        QCOMPARE(form->itemAt(9, QFormLayout::LabelRole)->widget(), dialog->rollerLabel());
        QCOMPARE(form->itemAt(9, QFormLayout::FieldRole)->widget(), dialog->loadRollerButton());
        QCOMPARE(form->itemAt(10, QFormLayout::LabelRole)->widget(), dialog->drivetrainLabel());
        QCOMPARE(form->itemAt(10, QFormLayout::FieldRole)->widget(), dialog->loadDrivetrainButton());
        RunData* run = dialog->runData();
        // Kept now because the file is opened again after this run has been closed.
        const QString path = run->getFileName();

        // No usable sample (a standing roller, no loss): both buttons off, nothing infinite offered.
        QList<double>& omega = rawForWrite(run, ChannelId::rollerRotationalSpeed);
        QList<double>& speed = rawForWrite(run, ChannelId::dynoSpeed);
        // These copies share data with the channels until the first write below, which detaches
        // the channel and leaves the copy unchanged.
        const QList<double> omegaKept = omega;
        const QList<double> speedKept = speed;
        // The loop stops before the end sample, matching the half-open range that the dialog
        // selects.
        for (int i = sampleAt(run, 1.5); i < sampleAt(run, 3.2); ++i)
            omega[i] = speed[i] = 0.0;
        emit dialog->rangePlot()->signal_newSelection(1.5, 3.2);
        // With no usable sample there is no average, and the total is NaN.
        QVERIFY(std::isnan(dialog->totalInertia()));
        QVERIFY(!dialog->loadRollerButton()->isEnabled());
        QVERIFY(!dialog->loadDrivetrainButton()->isEnabled());
        omega = omegaKept;
        speed = speedKept;

        // An old drivetrain inertia above the total: the roller's result is refused.
        run->setProjectInfo(ProjectField_drivetrainInertia, 40.0, true);
        // The changed project value takes effect with a new selection. For a total of 30 the
        // roller would get 30 - 40 = -10, which is refused, while the drivetrain result uses the
        // old roller inertia and stays available.
        emit dialog->rangePlot()->signal_newSelection(1.5, 3.2);
        QVERIFY(!dialog->loadRollerButton()->isEnabled());
        QVERIFY(dialog->loadDrivetrainButton()->isEnabled());
        run->setProjectInfo(ProjectField_drivetrainInertia, e.drivetrainInertia, true);

        emit dialog->rangePlot()->signal_newSelection(-3.0, -1.0);
        QVERIFY(!dialog->loadRollerButton()->isEnabled());
        QVERIFY(!dialog->loadDrivetrainButton()->isEnabled());

        // Locked roller page: nothing written, the dialog stays.
        emit dialog->rangePlot()->signal_newSelection(1.5, 3.2);
        const double before = settingValue(IdInertia, 0);
        // The refusal needs all three steps: the setting is tied to the page's key, the key is
        // protected and the manager is locked.
        schema->setAccessKeys(IdInertia, {QStringLiteral("dynoSettings_roller")});
        accessControlManager.protect(QStringLiteral("dynoSettings_roller"));
        accessControlManager.lock();
        {
            MessageCapture boxes;
            // The selection emitted before the lock has enabled this button again; on a disabled
            // one the click would do nothing and the lock would not be tested.
            dialog->loadRollerButton()->click();
            QCOMPARE(boxes.lastText(), QStringLiteral("Dyno settings page is locked"));
            // Rejected is also a dialog's initial result, so this shows that the click did not
            // accept it.
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(settingValue(IdInertia, 0), before);
        }
        accessControlManager.unlock();
        accessControlManager.unprotect(QStringLiteral("dynoSettings_roller"));

        // Read before the click and kept for the check after the restart, when the dialog no
        // longer exists.
        const double newRoller = dialog->newRollerInertia();
        dialog->loadRollerButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Set back so that the next check cannot pass on the result left by the first button.
        dialog->setResult(QDialog::Rejected);
        const double newDrivetrain = dialog->newDrivetrainInertia();
        dialog->loadDrivetrainButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The two buttons store in different places: the drivetrain inertia goes into the run's
        // project info, the roller inertia into the dyno settings.
        QCOMPARE(run->getProjectInfo(ProjectField_drivetrainInertia).toDouble(), newDrivetrain);

        // The dialog goes first, then the run it works on is closed, and then a separate RunData
        // opens the same file. The run pointer and the channel references are not used after this.
        dialog.reset();
        openedRunsManager.closeAllRuns();
        RunData reread(path);
        // Both calls return something that converts to false on success, hence the negation.
        QVERIFY(!reread.openFile());
        QVERIFY(!reread.loadProjectInfo());
        // Read by a fresh object, so the value must have reached the file and not just the open
        // run.
        QCOMPARE(reread.getProjectInfo(ProjectField_drivetrainInertia).toDouble(), newDrivetrain);
        fixture->restart();
        QVERIFY(std::abs(settingValue(IdInertia, 0) - newRoller) < 1e-6);
    }

    // The dialogs as the settings page runs them: file dialog, then the modal loop.
    // A run file that opens but does not load is said on screen, not only logged.
    void unloadableExperimentIsShown_data()
    {
        QTest::addColumn<bool>("fallingMass");
        QTest::newRow("falling mass") << true;
        QTest::newRow("hard braking") << false;
    }

    void unloadableExperimentIsShown()
    {
        QFETCH(bool, fallingMass);
        const QString path = dir.filePath(QStringLiteral("foreign.h5"));
        {
            // The inner scope finishes the file before the dialog opens it. It is a readable run
            // file whose logVersion text is not accepted, so opening succeeds and loading fails.
            RunFileFixture file(path);
            file.writeText("/", "logVersion", "other");
            file.close();
        }
        answerFileDialog(path);
        MessageCapture boxes;
        bool opened = true;
        if (fallingMass)
            opened = CalibrateInertiaFallingMass(nullptr, quint8(0), CalibrateInertiaFallingMass::Opening::Prepare)
                         .openExperiment();
        else
            opened = CalibrateInertiaHardBraking(nullptr, quint8(0), CalibrateInertiaHardBraking::Opening::Prepare)
                         .openExperiment();
        QVERIFY(!opened);
        QCOMPARE(boxes.errorCount(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("Error loading run data"));
        openedRunsManager.closeAllRuns();
    }

    void constructorsRunModally_data()
    {
        QTest::addColumn<bool>("fallingMass");
        QTest::newRow("falling mass") << true;
        QTest::newRow("hard braking") << false;
    }

    // Uses the two-argument constructors, which ask for the file and run the modal loop
    // themselves. Three cases follow in turn: a cancelled file dialog, a file that cannot be
    // opened and a good experiment.
    void constructorsRunModally()
    {
        QFETCH(bool, fallingMass);
        // Without an answer a modal loop would never end: returning shows that none ran.
        const auto construct = [fallingMass](bool* seen, const std::function<void(QDialog*)>& answer) {
            if (fallingMass) {
                // Queued before the dialog is constructed, because the constructor does not return
                // until the modal loop ends. The inner lambda adapts the general QDialog answer to
                // the concrete type that answerModal() looks for.
                if (answer)
                    answerModal<CalibrateInertiaFallingMass>([answer](CalibrateInertiaFallingMass* d) { answer(d); },
                                                             seen);
                CalibrateInertiaFallingMass dialog(nullptr, 0);
            } else {
                if (answer)
                    answerModal<CalibrateInertiaHardBraking>([answer](CalibrateInertiaHardBraking* d) { answer(d); },
                                                             seen);
                CalibrateInertiaHardBraking dialog(nullptr, 0);
            }
        };
        MessageCapture boxes;
        bool seen = false;
        answerFileDialog(QString());
        construct(&seen, {});
        QCOMPARE(boxes.count(), 0);

        const QString broken = dir.filePath(QStringLiteral("broken.h5"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a run file");
        // Closed so that the text is on disk before the dialog tries to read it.
        file.close();
        answerFileDialog(broken);
        construct(&seen, {});
        // The capture also spans the cancelled case, which added nothing, so this one error
        // belongs to the broken file.
        QCOMPARE(boxes.errorCount(), 1);
        // The text, then the file and the cause.
        QCOMPARE(boxes.lastText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Error opening run data file"));
        QCOMPARE(boxes.lastText().section(QLatin1Char('\n'), 1, 1), broken);
        // Takes everything from the third line to the end, so a cause of several lines counts as
        // well.
        QVERIFY(!boxes.lastText().section(QLatin1Char('\n'), 2).isEmpty());

        const QString path = fallingMass ? writeRun(InertiaExperimentWriter::fallingMass({}))
                                         : writeRun(InertiaExperimentWriter::hardBraking({}));
        answerFileDialog(path);
        double result = 0.0;
        // Runs inside the modal loop while the constructor is still active. The result is copied
        // out before the click, since the dialog is destroyed by the time construct() returns.
        construct(&seen, [&](QDialog* dialog) {
            if (auto* d = qobject_cast<CalibrateInertiaFallingMass*>(dialog)) {
                d->pullingMassEditor()->slot_setValueSI(20.0);
                emit d->rangePlot()->signal_newSelection(1.5, 5.5);
                result = d->averageInertia();
                d->acceptButton()->click();
            } else if (auto* d = qobject_cast<CalibrateInertiaHardBraking*>(dialog)) {
                emit d->rangePlot()->signal_newSelection(1.5, 3.2);
                result = d->newRollerInertia();
                d->loadRollerButton()->click();
            }
        });
        // Stays false if no matching modal dialog turned up, in which case result would still be
        // 0.
        QVERIFY(seen);
        QVERIFY(result > 0.0);
        // The editor keeps its decimals.
        QVERIFY(std::abs(settingValue(IdInertia, 0) - result) < 1e-6);
    }
};

// The Q_OBJECT class is declared in this source file, so its moc code has to be included here,
// after the class.
VARNIX_TEST_MAIN(TestInertiaExperiments)
#include "tst_inertiaexperiments.moc"
