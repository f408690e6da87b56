// The inertia calibration tool as a user reaches it: two example runs added to
// a project, opened in ANALYZE, both selected, "Inertia calibration" from the
// loaded-runs menu.

#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiMainGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/paths/PathSaver.h"
#include "projects/ProjectListModel.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "lib/MessageCapture.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "tools/InertiaCalibrationTool.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>
#include <memory>

// The tests share one window and one project with two runs, and their order matters:
// applyCancelOk() leaves the changed inertia in the runs, and filesHoldTheValueAfterReopening()
// then reads it back from the files.
class TstMainWindowInertia : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    QTemporaryDir runFolder;
    // Filled once in initTestCase(); the example writer gets these paths as arguments and the file
    // dialog runner picks the same files.
    QStringList runPaths;

    LoadedRunListModel* loaded() const { return window->form()->analyze->loadedRuns(); }
    LoadedRunListController* runCommands() const { return window->form()->analyze->loadedRunsController(); }

    // The first main graph found in the window, or null, in which case curveValues() returns an
    // empty list.
    AMdiMainGraph* mainGraph() const
    {
        const QList<AMdiMainGraph*> graphs = window->findChildren<AMdiMainGraph*>();
        return graphs.isEmpty() ? nullptr : graphs.first();
    }

    // Every value the main graph's curves draw, in order.
    QList<double> curveValues() const
    {
        // The order is fixed by item, curve number and sample, so two results can be compared with
        // != to see that the curves were drawn anew. An empty list means that nothing is drawn
        // yet.
        QList<double> values;
        if (AMdiMainGraph* graph = mainGraph())
            for (AMdiMainGraphItem* item : graph->getItems())
                for (int c = 0; c < AMdiMainGraphItem::CurveCount; ++c)
                    if (QCPCurve* curve = item->curve(c)) {
                        const PixelReducedCurve::Samples samples(curve);
                        for (int i = 0; i < samples.size(); ++i)
                            values << samples.at(i).value;
                    }
        return values;
    }

    // Selects both runs and chooses "Inertia calibration" from the menu on the first.
    InertiaCalibrationTool* chooseInertiaCalibration()
    {
        // The selection is made first because the command works on the selected runs. The menu is
        // asked for at the screen position of the first row's cell in column 1.
        QTableView* view = runCommands()->view();
        view->selectAll();
        const QModelIndex cell = view->model()->index(0, 1);
        const QPoint at = view->viewport()->mapToGlobal(view->visualRect(cell).center());
        // The menu belongs to this function and is deleted on return. The tool is fetched from the
        // controller, so it outlives the menu; null comes back if there is no menu, no such entry
        // or no tool.
        std::unique_ptr<MyMenu> menu(runCommands()->contextMenuAt(at));
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String("Inertia calibration")) {
                action->trigger();
                return qobject_cast<InertiaCalibrationTool*>(runCommands()->inertiaCalibrationTool());
            }
        }
        return nullptr;
    }

    // Selects every run of the project's runs table and opens them with Enter.
    void openRuns()
    {
        // The PROJECTS tab is brought to the front before its table takes the focus and the key.
        // Loading may take a while, so the row count is waited for; afterwards the ANALYZE tab is
        // in front.
        QTableView* view = window->form()->projects->runsView->tableView;
        window->form()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        view->setFocus();
        view->selectAll();
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(loaded()->rowCount(), 2, 30000);
        window->form()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runFolder.isValid());
        runPaths = {runFolder.filePath(QStringLiteral("pull_a.h5")), runFolder.filePath(QStringLiteral("pull_b.h5"))};
        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-example-run"), runPaths);
        QVERIFY(writer.waitForFinished(120000));
        QCOMPARE(writer.exitCode(), 0);

        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 5000);

        // A project holding the two runs, as the PROJECTS tab adds them.
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            // Several files are named to the dialog as quoted names with spaces between:
            // "pull_a.h5" "pull_b.h5". They are bare names, so the directory is set first.
            QStringList quoted;
            for (const QString& path : std::as_const(runPaths))
                quoted << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
            dialog.setDirectory(runFolder.path());
            dialog.selectFile(quoted.join(QLatin1Char(' ')));
            // The runner stands in for showing the dialog and returns the result a user's
            // confirmation would give.
            return int(QDialog::Accepted);
        });
        Projects* projects = window->form()->projects;
        window->form()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects->projectsView->tableView->setFocus();
        // N adds the project and L adds runs to it through the runner above. The project's row is
        // waited for before L is pressed, as the runs need a project to go into.
        QTest::keyClick(projects->projectsView->tableView, Qt::Key_N);
        QTRY_COMPARE(projects->projectModel->rowCount(), 1);
        projects->runsView->tableView->setFocus();
        QTest::keyClick(projects->runsView->tableView, Qt::Key_L);
        QTRY_COMPARE(projects->runModel->rowCount(), 2);
    }

    void cleanupTestCase()
    {
        // The window goes first, while the runner and the settings still exist. The runner is then
        // cleared because its lambda holds a pointer to this object.
        window.reset();
        PathSaver::setFileDialogRunner({});
        MySettings::destroyInstance();
        home.reset();
    }

    void applyCancelOk()
    {
        MessageCapture boxes;
        openRuns();
        RunData* first = loaded()->runAt(0);
        RunData* second = loaded()->runAt(1);
        // The default 0.0 stands in for a run without the field. Adding 0.75 gives a value that
        // differs from the original in any case, for example 0.75 from 0.
        const double original = first->getProjectInfo(ProjectField_engineInertia, 0.0).toDouble();
        QCOMPARE(second->getProjectInfo(ProjectField_engineInertia, 0.0).toDouble(), original);
        const double changed = original + 0.75;
        // Drawing finishes later in the event loop, so `before` is taken only once there are
        // values.
        QTRY_VERIFY(!curveValues().isEmpty());
        const QList<double> before = curveValues();

        // Apply: both runs and their files take the value, and the curves are drawn again.
        QPointer<InertiaCalibrationTool> tool = chooseInertiaCalibration();
        QVERIFY(tool);
        QVERIFY(tool->isVisible());
        QCOMPARE(tool->runs().size(), 2);
        // Set in SI units, so the unit the editor shows does not matter.
        tool->engineInertiaEditor()->slot_setValueSI(changed);
        tool->buttonBox()->button(QDialogButtonBox::Apply)->click();
        QCOMPARE(first->getProjectInfo(ProjectField_engineInertia).toDouble(), changed);
        QCOMPARE(second->getProjectInfo(ProjectField_engineInertia).toDouble(), changed);
        // The list must also be non-empty: curves cleared for the redraw would differ from
        // `before` without having been drawn again.
        QTRY_VERIFY_WITH_TIMEOUT(!curveValues().isEmpty() && curveValues() != before, 20000);

        // Cancel puts the old value back; the tool is forgotten and deleted.
        tool->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        // Cancel undoes even a value that Apply has already given to the runs.
        QCOMPARE(first->getProjectInfo(ProjectField_engineInertia).toDouble(), original);
        QCOMPARE(second->getProjectInfo(ProjectField_engineInertia).toDouble(), original);
        // The controller lets go of the tool at once, while the object itself is deleted later
        // from the event loop, hence the wait on the next line.
        QVERIFY(!runCommands()->inertiaCalibrationTool());
        QTRY_VERIFY(!tool);

        // Ok keeps the value; the next "Inertia calibration" opens a new window.
        tool = chooseInertiaCalibration();
        QVERIFY(tool);
        tool->engineInertiaEditor()->slot_setValueSI(changed);
        tool->buttonBox()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!runCommands()->inertiaCalibrationTool());
        QTRY_VERIFY(!tool);
        QPointer<InertiaCalibrationTool> next = chooseInertiaCalibration();
        QVERIFY(next);
        QVERIFY(next->isVisible());
        // The new window starts from the value the runs hold now, the one kept by Ok.
        QCOMPARE(next->engineInertiaEditor()->getValueSI(), changed);
        QVERIFY(next->close());
        QTRY_VERIFY(!next);
        QStringList texts;
        for (const auto& m : boxes.messages())
            texts << m.text;
        // Only errors fail the test, but the texts of all captured messages are shown to help find
        // the cause.
        QVERIFY2(boxes.errorCount() == 0, qPrintable(texts.join(QLatin1String(" | "))));
    }

    void filesHoldTheValueAfterReopening()
    {
        // Read before closing, since the run objects cannot be used afterwards.
        const double expected = loaded()->runAt(0)->getProjectInfo(ProjectField_engineInertia).toDouble();
        loaded()->closeAllRuns();
        QTRY_COMPARE(loaded()->rowCount(), 0);
        // Emptying the ANALYZE list is not enough: the runs are closed in the manager too, so that
        // openRuns() has to read the files again instead of finding the values still in memory.
        openedRunsManager.closeAllRuns();
        openRuns();
        for (int row = 0; row < 2; ++row)
            QCOMPARE(loaded()->runAt(row)->getProjectInfo(ProjectField_engineInertia).toDouble(), expected);
    }
};

VARNIX_TEST_MAIN(TstMainWindowInertia)
#include "tst_mainwindow_inertia.moc"
