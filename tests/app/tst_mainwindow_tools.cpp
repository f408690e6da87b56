// The engineering tools through the real main window, on runs written by
// varnix-example-run: the loaded-runs menu's engine speed, spectrum and speed
// signal tools, and the PROJECT DATA field menus' calculators.

#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/VectorScatterPlot.h"
#include "analysis/ComparePlot.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "projects/ProjectListModel.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "projects/TableEditor.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "tools/DrivetrainInertiaDialog.h"
#include "tools/EngineFactorDialog.h"
#include "tools/FFTDialog.h"
#include "tools/RollerSignalAnalyzer.h"
#include "tools/SpeedRatioDialog.h"
#include "tools/WheelDiameterDialog.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/DelayedDoubleSpinBox.h"
#include "widgets/numbers/DelayedSlider.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Answers the next modal dialog of type T from inside its event loop; the
// dialog is rejected afterwards unless the answer closed it.
template<typename T> class ToolAnswer
{
public:
    // Create it before triggering the tool. The tool's dialog blocks the test, but this timer goes
    // on firing in the dialog's event loop and gives the answer from there.
    explicit ToolAnswer(std::function<void(T*)> answer = {})
        : answer(std::move(answer))
    {
        timer.setInterval(20);
        // The lambda holds a pointer to this object, which must therefore stay where it is; the
        // timer is a member, so no call comes after its destruction.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast gives null for a modal dialog of another type, which is then left alone.
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // An answer may run an event loop of its own, as the spectrum test does while waiting
            // for a signal, and the timer then fires again. The flag is set before the answer
            // runs, so a dialog is answered once.
            if (!dialog || opened)
                return;
            opened = true;
            if (this->answer)
                this->answer(dialog);
            // An answer that accepted the dialog has already hidden it. In the other cases, also
            // with no answer given, rejecting it lets the blocked trigger return.
            if (dialog->isVisible())
                dialog->reject();
        });
        timer.start();
    }

    std::function<void(T*)> answer;
    // Still false after the trigger if no dialog of type T came up; the tests check it, as the
    // values they expect could otherwise be left over.
    bool opened = false;

private:
    QTimer timer;
};

// Looks at the menu's own entries for the exact text, not into submenus; null if there is none.
QAction* findAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// All tests share one window with one project and two loaded runs, made in initTestCase. A tool is
// used the same way throughout: find its action, set up a ToolAnswer, trigger the action, then
// check what was written to the run or the project.
class TstMainWindowTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    QTemporaryDir runFolder;
    QStringList runPaths;

    // The window must exist for this and the accessors that follow, since they all reach their
    // objects through its form.
    Ui_UI* ui() const { return window->form(); }
    LoadedRunListModel* loaded() const { return ui()->analyze->loadedRuns(); }
    LoadedRunListController* runCommands() const { return ui()->analyze->loadedRunsController(); }
    Projects* projects() const { return ui()->projects; }

    // The loaded-runs menu of a cell, built as a right click there builds it.
    std::unique_ptr<MyMenu> cellMenu(int row, int column)
    {
        QTableView* view = runCommands()->view();
        const QModelIndex index = loaded()->index(row, column);
        // A cell outside the visible part has its rectangle outside the viewport, and the position
        // taken from it would miss the cell.
        view->scrollTo(index);
        view->setCurrentIndex(index);
        const QPoint pos = view->visualRect(index).center();
        // The caller owns the menu, and with it the actions found in it, so it must be kept until
        // the action has been triggered.
        return std::unique_ptr<MyMenu>(runCommands()->contextMenuAt(view->viewport()->mapToGlobal(pos)));
    }

    void setDynoType(int type)
    {
        // Comes first so that the setting is declared by the time it is looked up.
        dynoSettings->declareIfNeeded();
        dynoSettings->getSetting(IdDynoType, 0)->setValue(type);
        // A failure here leaves this helper but not the calling test, which goes on and is still
        // reported as failed.
        QCOMPARE(dynoSettings->getSetting(IdDynoType, 0)->getValue().toInt(), type);
    }

    // Reads the stored value of the first project, the only one these tests create, and not the
    // text in its editor.
    QVariant projectValue(int fieldId) const { return projects()->projectModel->dataRawByRowAndId(0, fieldId); }

    // Null both when the field has no editor at the moment and when its editor lacks the action,
    // so it can be polled while the editor is being changed.
    QAction* fieldAction(int fieldId, const QString& text)
    {
        QWidget* editor = projects()->editor->fieldEditor(fieldId);
        if (!editor)
            return nullptr;
        for (QAction* action : editor->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runFolder.isValid());
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-example-run");
        // Checked on its own so that a missing helper program is reported with its path.
        QVERIFY2(QFileInfo(writer).isExecutable(), qPrintable(writer));
        for (int i = 0; i < 2; ++i)
            runPaths << runFolder.filePath(QStringLiteral("example_%1.h5").arg(i + 1));
        QProcess process;
        process.start(writer, runPaths);
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        // Answers file dialogs with both run files, given as quoted names separated by a space:
        // "example_1.h5" "example_2.h5". It uses runPaths of this object and is therefore cleared
        // in cleanupTestCase.
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            QStringList quoted;
            for (const QString& path : std::as_const(runPaths))
                quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
            dialog.setDirectory(runFolder.path());
            dialog.selectFile(quoted.join(QLatin1Char(' ')));
            return int(QDialog::Accepted);
        });

        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The keys below are sent after the late part of the start has finished.
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 10000);

        // A project with both runs, opened in ANALYZE.
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects()->projectsView->tableView->setFocus();
        // N creates the project, L then loads the two files through the runner, and Return opens
        // the selected runs. Each step waits for its rows, since the next one works on them.
        QTest::keyClick(projects()->projectsView->tableView, Qt::Key_N);
        QTRY_COMPARE(projects()->projectModel->rowCount(), 1);
        projects()->runsView->tableView->setFocus();
        QTest::keyClick(projects()->runsView->tableView, Qt::Key_L);
        QTRY_COMPARE(projects()->runModel->rowCount(), 2);
        QTableView* runs = projects()->runsView->tableView;
        runs->setFocus();
        runs->selectAll();
        QTest::keyClick(runs, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(loaded()->rowCount(), 2, 60000);
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
    }

    void cleanupTestCase()
    {
        // Window, runner, settings, home: the window and the settings may still use the home
        // folder while they are taken down.
        window.reset();
        PathSaver::setFileDialogRunner({});
        MySettings::destroyInstance();
        home.reset();
    }

    void adjustEngineSpeed()
    {
        RunData* run = loaded()->runAt(0);
        QVERIFY(run);
        // Kept for the separate reader further down, which opens the same file.
        const QString path = run->getFileName();
        std::unique_ptr<MyMenu> menu = cellMenu(0, 8);
        QVERIFY(menu);
        QAction* action = findAction(menu.get(), QStringLiteral("Adjust engine speed"));
        QVERIFY(action);
        // Clicks the button that applies the ratio to this run, so the second loaded run is not
        // part of the check.
        ToolAnswer<SpeedRatioDialog> answer([](SpeedRatioDialog* d) {
            d->ratioBox()->setValue(2.345);
            d->applyToThisRunButton()->click();
        });
        // Returns when the dialog is closed, so the setting can be compared without waiting.
        action->trigger();
        QVERIFY(answer.opened);
        QCOMPARE(run->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), 2.345);
        // The run file holds it, as another reader of the file sees it.
        QProcess python;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Turns off HDF5's file locks in the reader, which could otherwise be refused the file
        // while this process has it open.
        environment.insert(QStringLiteral("HDF5_USE_FILE_LOCKING"), QStringLiteral("FALSE"));
        python.setProcessEnvironment(environment);
        // Needs Python at this path and VARNIX_SOURCE_DIR in the environment, from which the
        // script is found. The script prints the value, and its text is turned back into a number
        // below.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("VARNIX_SOURCE_DIR") + QStringLiteral("/tests/projects/read_h5_dataset.py"),
                      path, QStringLiteral("/setup/engineSpeedRatio")});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(python.readAllStandardOutput().toDouble(), 2.345);
    }

    void frequencySpectrum()
    {
        RunData* run = loaded()->runAt(1);
        QVERIFY(run);
        QMenu* fft = nullptr;
        std::unique_ptr<MyMenu> menu;
        // Which of these columns offers a spectrum is left open; the search stops at the first
        // that does.
        for (int column = 4; column <= 7 && !fft; ++column) {
            // Assigning the new menu deletes the one before. The submenu found stays valid because
            // the loop ends with its owner still held.
            menu = cellMenu(1, column);
            QVERIFY(menu);
            if (QAction* entry = findAction(menu.get(), QStringLiteral("FFT frequency spectrum")))
                fft = entry->menu();
        }
        QVERIFY2(fft && !fft->actions().isEmpty(), "No cell of the curve columns offers a spectrum");
        QAction* channel = fft->actions().first();
        QString title;
        int drawn = 0;
        ToolAnswer<FFTDialog> answer([&](FFTDialog* d) {
            title = d->windowTitle();
            // The curve is read after the slider's delayed signal has come. If it does not come
            // within five seconds, the count stays 0 and the check at the end fails.
            QSignalSpy delayed(d->smoothingSlider(), &DelayedSlider::signal_delayedValueChanged);
            if (delayed.wait(5000))
                drawn = int(d->plot()->curve(0)->data()->size());
        });
        channel->trigger();
        QVERIFY(answer.opened);
        // The title is "FFT : ", the run's name and " : "; what follows it depends on the channel
        // and is not compared.
        QVERIFY2(title.startsWith(QStringLiteral("FFT : ") + run->getRunInfo(RunField_name).toString()
                                  + QStringLiteral(" : ")),
                 qPrintable(title));
        // A single point would not make a curve.
        QVERIFY(drawn > 1);
    }

    void speedSignal()
    {
        std::unique_ptr<MyMenu> menu = cellMenu(0, 8);
        QVERIFY(menu);
        QAction* action = findAction(menu.get(), QStringLiteral("Analyze Speed Signal"));
        QVERIFY(action);
        QStringList names;
        ToolAnswer<RollerSignalAnalyzer> answer([&](RollerSignalAnalyzer* a) {
            // Collects the names of graphs that hold data, so a graph that was added but left
            // empty counts as absent.
            for (int g = 0; g < a->frequencyPlot()->graphCount(); ++g)
                if (!a->frequencyPlot()->graph(g)->data()->isEmpty())
                    names << a->frequencyPlot()->graph(g)->name();
        });
        action->trigger();
        QVERIFY(answer.opened);
        // Raw and averaged curves are both required, for the first frequency input and for the
        // engine speed; further graphs do no harm.
        for (const char* name :
             {"Freq input 1 raw", "Freq input 1 averaged", "Engine speed raw", "Engine speed averaged"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(", ")));
    }

    void projectFieldCalculators()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects()->projectsView->tableView->selectRow(0);
        // The field editors show the selected project, so its row must have reached them before
        // their actions are used.
        QTRY_VERIFY(projects()->editor->getRow() == 0);

        // Hub dyno: the wheel diameter; closing without Accept writes nothing.
        setDynoType(2);
        // The editor offers this action some time after the dyno type has changed, hence the
        // polling.
        QTRY_VERIFY(fieldAction(ProjectField_wheelDiameter, QStringLiteral("Set from wheel size")));
        const QVariant diameterBefore = projectValue(ProjectField_wheelDiameter);
        {
            // Without an answer the dialog is rejected as soon as it is seen, which stands for a
            // user closing it.
            ToolAnswer<WheelDiameterDialog> answer;
            fieldAction(ProjectField_wheelDiameter, QStringLiteral("Set from wheel size"))->trigger();
            QVERIFY(answer.opened);
            QCOMPARE(projectValue(ProjectField_wheelDiameter), diameterBefore);
        }
        {
            // A 195/65 tyre on a 15 inch rim: 15 x 25.4 = 381 mm, plus two side walls of 0.65 x
            // 195 = 126.75 mm, makes 634.5 mm. The project stores metres, so 0.6345 is expected.
            ToolAnswer<WheelDiameterDialog> answer([](WheelDiameterDialog* d) {
                d->tireWidthBox()->setValue(195);
                d->tireProfileBox()->setValue(65);
                d->rimDiameterBox()->setValue(15);
                d->acceptButton()->click();
            });
            fieldAction(ProjectField_wheelDiameter, QStringLiteral("Set from wheel size"))->trigger();
            QVERIFY(answer.opened);
            QTRY_VERIFY(std::abs(projectValue(ProjectField_wheelDiameter).toDouble() - 0.6345) < 1e-9);
        }

        // Roller dyno: the drivetrain inertia estimate.
        setDynoType(1);
        QAction* inertia = fieldAction(ProjectField_drivetrainInertia, QStringLiteral("Set estimate from wheel size"));
        QVERIFY(inertia);
        // Taken before the dialog is opened the first time, to show that rejecting it leaves the
        // field as it was.
        const QVariant inertiaBefore = projectValue(ProjectField_drivetrainInertia);
        {
            ToolAnswer<DrivetrainInertiaDialog> answer;
            inertia->trigger();
            QVERIFY(answer.opened);
            QCOMPARE(projectValue(ProjectField_drivetrainInertia), inertiaBefore);
        }
        double offered = 0;
        double roller = 0;
        {
            // Reads the estimate before accepting, so that the stored value can be compared with
            // what the dialog offered instead of with a fixed number.
            ToolAnswer<DrivetrainInertiaDialog> answer([&](DrivetrainInertiaDialog* d) {
                offered = d->getInertia();
                roller = d->getRollerDiameter();
                d->acceptButton()->click();
            });
            inertia->trigger();
            QVERIFY(answer.opened);
        }
        // Without this an estimate of 0 would pass the last comparison even if nothing was stored,
        // as an empty value also reads as 0.
        QVERIFY(offered > 0);
        // The example runs' own roller, not the program's.
        QCOMPARE(roller, 0.5);
        QTRY_VERIFY(std::abs(projectValue(ProjectField_drivetrainInertia).toDouble() - offered) < 1e-9);

        // The engine factor, on any dyno.
        // The field's editor is hidden out of the box; the user shows it.
        projects()->projectModel->showFieldInEditor(ProjectField_engineCorrectionFactor);
        // If showing the field did not bring its action along, the editor is given row 0 again;
        // the action must exist after that.
        if (!fieldAction(ProjectField_engineCorrectionFactor, QStringLiteral("Calculate engine factor")))
            projects()->editor->slot_setRow(0);
        QAction* factor = fieldAction(ProjectField_engineCorrectionFactor, QStringLiteral("Calculate engine factor"));
        QVERIFY(factor);
        const QVariant factorBefore = projectValue(ProjectField_engineCorrectionFactor);
        {
            // A value is typed here but not accepted, so this covers input that is thrown away,
            // not just a dialog opened and closed.
            ToolAnswer<EngineFactorDialog> answer([](EngineFactorDialog* d) { d->fuelFlowBox()->setValue(50); });
            factor->trigger();
            QVERIFY(answer.opened);
            QCOMPARE(projectValue(ProjectField_engineCorrectionFactor), factorBefore);
        }
        {
            ToolAnswer<EngineFactorDialog> answer([](EngineFactorDialog* d) {
                d->fuelFlowBox()->setValue(50);
                d->acceptButton()->click();
            });
            factor->trigger();
            QVERIFY(answer.opened);
            // With the other boxes left as the dialog set them, a fuel flow of 50 gives a factor
            // of 0.66. The comparison allows for rounding and waits for the value to be stored.
            QTRY_COMPARE(projectValue(ProjectField_engineCorrectionFactor).toDouble(), 0.66);
        }
    }
};

VARNIX_TEST_MAIN(TstMainWindowTools)
#include "tst_mainwindow_tools.moc"
