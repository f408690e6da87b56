/*
 * Exercises the commands of the loaded-run table: which entries the cell and header menus offer
 * per column, and what the entries, the Delete key and a double click do to the runs. Most tests
 * build a shown tab with freshly written runs through makeTab(), ask the controller for a menu or
 * call it directly, then compare model and run state. Commands that open modal dialogs block, so a
 * timer-driven answerer has to be armed before the command is called. Tool hooks, developer mode
 * and open runs are global state, which cleanup() resets after each test.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiUserGraph.h"
#include "analysis/AnalysisToolHooks.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "dyno/DynoSettingId.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "widgets/menu/MyMenu.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Flattens a menu into a list that can be compared in one step. A separator becomes "|", and a
// submenu's entries follow their parent with its text in front. The recursion extends the prefix
// at each level, so C inside B inside A comes out as "A > B > C".
QStringList runMenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            texts << QStringLiteral("|");
            continue;
        }
        texts << action->text();
        if (action->menu())
            for (const QString& sub : runMenuTexts(action->menu()))
                texts << action->text() + " > " + sub;
    }
    return texts;
}

// Answers the next modal dialogs, one handler each, from a timer.
class RunCommandsAnswerer : public QObject
{
public:
    // Polls every 20 ms for an active modal dialog and gives it to the next handler. It must exist
    // before the command that opens the dialog, because that command does not return until the
    // dialog is closed; the timer keeps firing in the dialog's event loop.
    explicit RunCommandsAnswerer(QList<std::function<void(QWidget*)>> list)
        : handlers(std::move(list))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog can still be open at the next tick. Comparing it with the last one answered
            // keeps a single dialog from using up two handlers, and the visibility check waits
            // until it is really shown.
            if (!modal || modal == last || !modal->isVisible() || handlers.isEmpty())
                return;
            // Both the dialog and its handler are marked as used before the handler runs, so a
            // tick that arrives while the handler is still working cannot answer the same dialog
            // again.
            last = modal;
            handlers.takeFirst()(modal);
        });
        timer.start(20);
    }
    // Zero after a command means that as many dialogs appeared as the test had prepared answers
    // for.
    int pending() const { return int(handlers.size()); }

private:
    QList<std::function<void(QWidget*)>> handlers;
    QTimer timer;
    // A QPointer turns null when the dialog is deleted, so a later dialog created at the same
    // address still counts as new.
    QPointer<QWidget> last;
};

// Clicks the real button instead of closing the box, so the caller sees the result a user's click
// would give. A failed check here leaves this helper but not the test that called it.
void answerMessageBox(QWidget* dialog, QMessageBox::StandardButton button)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
    box->button(button)->click();
}

// The text is filled in even when the dialog is then rejected, so a cancelled case also shows that
// typed text is dropped.
void answerInput(QWidget* dialog, const QString& title, const QString& text, bool accept)
{
    auto* input = qobject_cast<QInputDialog*>(dialog);
    QVERIFY(input);
    QCOMPARE(input->windowTitle(), title);
    input->setTextValue(text);
    accept ? input->accept() : input->reject();
}

} // namespace

// What the table needs of the tool, which lives in a later library: its end signal.
class StandInInertiaTool : public QWidget
{
    Q_OBJECT
public:
    // Qt::Window makes it a window of its own although it has a parent; the parent still deletes
    // it if nobody does so earlier.
    explicit StandInInertiaTool(QWidget* parent)
        : QWidget(parent, Qt::Window)
    { }
signals:
    void signal_closeEvent();
};

class TestRunCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Counts up over all tests of the class and is not reset, so each run gets its own file name
    // in the shared directory.
    int runCounter = 0;

    // Keeps a tab together with the combo box it was given. Members are destroyed in reverse
    // order, so the tab goes before the selector it points to; keep master declared first.
    struct Tab_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
        LoadedRunListModel* model() const { return tab->loadedRuns(); }
        LoadedRunListController* controller() const { return tab->loadedRunsController(); }
        QTableView* view() const { return tab->runTable(); }
        // The global position of a cell's centre; the view must be shown.
        QPoint cellPos(int row, int column) const
        {
            // Scrolling comes first because the rectangle is relative to the viewport: a cell that
            // is scrolled out would give a point outside it.
            view()->scrollTo(model()->index(row, column));
            const QRect r = view()->visualRect(model()->index(row, column));
            return view()->viewport()->mapToGlobal(r.center());
        }
        QPoint headerPos(int column) const
        {
            view()->scrollTo(model()->index(0, column));
            QHeaderView* header = view()->horizontalHeader();
            // Left edge of the section within the viewport plus half its width: a section starting
            // at 300 with a width of 80 gives x = 340.
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            return header->mapToGlobal(QPoint(x, header->height() / 2));
        }
        QStringList menuAt(const QPoint& globalPos) const
        {
            // The caller owns the menu, so it is deleted here once its texts are read. No menu
            // gives an empty list.
            std::unique_ptr<MyMenu> menu(controller()->contextMenuAt(globalPos));
            return menu ? runMenuTexts(menu.get()) : QStringList();
        }
    };

    // Builds a shown tab with the given number of new runs. It returns a value, so the QtTest
    // check macros, which return nothing on failure, cannot be used here; problems are logged as
    // warnings and show up in the caller's own checks.
    std::unique_ptr<Tab_t> makeTab(int runs)
    {
        auto t = std::make_unique<Tab_t>();
        t->master->addItems({"Engine speed", "Road speed", "Time"});
        t->tab->setMasterChannelSelector(t->master.get());
        t->tab->init();
        t->tab->resize(1600, 900);
        for (int i = 0; i < runs; ++i) {
            const QString path = runDir.filePath(QStringLiteral("cmd%1.h5").arg(++runCounter));
            RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(1.0);
            // Gives each run a different creation time: the first one made is shifted by 1000, the
            // second by 2000.
            spec.creationTimestamp += runCounter * 1000;
            if (!RecalcRunWriter::write(path, spec) || !t->model()->loadRun(path, true))
                qWarning() << "run not loaded" << path;
        }
        t->tab->show();
        // Cell and header positions are mapped to the screen later, which needs a window that is
        // laid out and visible.
        if (!QTest::qWaitForWindowExposed(t->tab.get()))
            qWarning() << "tab not exposed";
        return t;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    // QtTest calls this after each test function and each data row, also after a failed one. Hooks
    // set by a test may hold references to its local variables, so they must not survive into the
    // next test.
    void cleanup()
    {
        DynoApplication::devMode = false;
        AnalysisToolHooks::isMailConfigured().reset();
        AnalysisToolHooks::sendFileByEmail().reset();
        AnalysisToolHooks::inertiaCalibrationTool().reset();
        AnalysisToolHooks::addInertiaCalibrationRun().reset();
        openedRunsManager.closeAllRuns();
    }

    // Columns 10 and 4 stand for curves and offer color and line style for cells and columns as
    // well as rows; column 14 offers them for rows alone.
    void cellMenuByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("curveEntries");
        QTest::newRow("engine power") << 10 << true;
        QTest::newRow("left inner axis") << 4 << true;
        QTest::newRow("selection length") << 14 << false;
    }

    void cellMenuByColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, curveEntries);
        auto t = makeTab(2);
        const QStringList texts = t->menuAt(t->cellPos(1, column));
        // The whole list is compared, separators included, so a changed order fails too. With the
        // curve entries it has 21 items, without them 17.
        QStringList expected = {"Select display range",
                                "Adjust engine speed",
                                "|",
                                "Close selected runs  -  DEL",
                                "Close unselected runs",
                                "Close invisible runs",
                                "|",
                                "Calculate Loss Model",
                                "|"};
        if (curveEntries)
            expected << "Set color for cells"
                     << "Set color for columns";
        expected << "Set color for rows"
                 << "|";
        if (curveEntries)
            expected << "Set line style for cells"
                     << "Set line style for columns";
        expected << "Set line style for rows"
                 << "|"
                 << "Export to CSV"
                 << "Analyze Speed Signal"
                 << "Inertia calibration"
                 << "Show run details";
        // No graph shows a channel on the left inner axis: no FFT submenu; no mail account: no e-mail entry.
        QCOMPARE(texts, expected);
    }

    void mailAndDeveloperEntries()
    {
        auto t = makeTab(1);
        AnalysisToolHooks::isMailConfigured().set([] { return true; });
        DynoApplication::devMode = true;
        const QStringList texts = t->menuAt(t->cellPos(0, 14));
        // Compares from "Show run details" to the end; the entries before it are checked in
        // cellMenuByColumn().
        QCOMPARE(texts.mid(texts.indexOf("Show run details")),
                 QStringList({"Show run details", "Send .h5 run file by e-mail", "|", "Edit dyno settings",
                              "Update run with current dyno settings", "Load dyno settings from run file"}));
        // A settings file with a script: no inertia calibration.
        MySettings::instance().setValue(QStringLiteral("script"), QStringLiteral("x"));
        QVERIFY(!t->menuAt(t->cellPos(0, 14)).contains("Inertia calibration"));
        MySettings::instance().remove(QStringLiteral("script"));
    }

    // Column 5 collects the left outer channels of main and user graphs below the desktops; column 4 only user graphs.
    void fftSubmenuFromGraphAxes()
    {
        auto t = makeTab(1);
        auto* main = new AMdiMainGraph(nullptr);
        auto* user = new AMdiUserGraph(nullptr);
        for (AbstractAMdiWidget* graph :
             {static_cast<AbstractAMdiWidget*>(main), static_cast<AbstractAMdiWidget*>(user)}) {
            // The graphs are placed below the desktops because that is where the controller looks
            // for them when it collects channels.
            graph->setParent(t->tab->desktops());
            graph->attachRuns(t->model(), t->view()->selectionModel());
        }
        auto setup = [](const char* key) { return analyzeSetupModel->getSetup(QString::fromUtf8(key)); };
        main->getPlot()->plotAxis(PlotAxis::LeftOuter).setChannelSetup(setup("dyno_speed_v"));
        user->getPlot()->plotAxis(PlotAxis::LeftOuter).setChannelSetup(setup("engine_correctedPower_P"));
        user->getPlot()->plotAxis(PlotAxis::LeftInner).setChannelSetup(setup("dyno_speed_v"));
        // The main graph contributes dyno_speed_v and the user graph engine_correctedPower_P, in
        // that order. Column 4 yields the user graph's inner axis alone, and column 6 nothing,
        // since no channel was set for it.
        QCOMPARE(t->controller()->fftChannelKeys(5), QStringList({"dyno_speed_v", "engine_correctedPower_P"}));
        QCOMPARE(t->controller()->fftChannelKeys(4), QStringList({"dyno_speed_v"}));
        QVERIFY(t->controller()->fftChannelKeys(6).isEmpty());
        QVERIFY(t->menuAt(t->cellPos(0, 5)).contains("FFT frequency spectrum > engine_correctedPower_P"));
        QVERIFY(!t->menuAt(t->cellPos(0, 6)).contains("FFT frequency spectrum"));
        // Deleted while the tab still exists. A deleted child removes itself from its parent, so
        // the desktops will not delete the graphs a second time.
        delete main;
        delete user;
    }

    // The three flags vary independently: column 3 has none of the entries, column 7 can be styled
    // but not hidden, column 11 has all of them, and column 26 can be hidden but not styled.
    void headerMenuByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("reportEntry");
        QTest::addColumn<bool>("hideEntry");
        QTest::addColumn<bool>("curveEntries");
        QTest::newRow("video") << 3 << false << false << false;
        QTest::newRow("right outer axis") << 7 << true << false << true;
        QTest::newRow("engine torque") << 11 << true << true << true;
        QTest::newRow("comment") << 26 << true << true << false;
    }

    void headerMenuByColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, reportEntry);
        QFETCH(bool, hideEntry);
        QFETCH(bool, curveEntries);
        auto t = makeTab(1);
        const QStringList texts = t->menuAt(t->headerPos(column));
        // Either wording counts, since the test asks whether the entry is there and not which
        // state the column is in.
        QCOMPARE(texts.contains("Show in report run table") || texts.contains("Hide in report run table"), reportEntry);
        QCOMPARE(texts.contains("Hide column"), hideEntry);
        QCOMPARE(texts.contains("Set color for column") && texts.contains("Set line style for column"), curveEntries);
        // This entry belongs to the cell menu, so its absence shows that the header position led
        // to the header menu.
        QVERIFY(!texts.contains("Select display range"));
    }

    // The header's entries change the clicked column only, even with a cell of another column selected.
    void headerEntriesChangeTheClickedColumnOnly_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("color") << "Set color for column";
        QTest::newRow("line style") << "Set line style for column";
    }

    void headerEntriesChangeTheClickedColumnOnly()
    {
        QFETCH(QString, entry);
        auto t = makeTab(2);
        // Selects a cell in column 4 while the menu is opened on the header of column 10. A
        // command that worked on the selection would then change column 4 and fail the checks
        // below.
        t->view()->selectionModel()->select(t->model()->index(0, 4), QItemSelectionModel::ClearAndSelect);
        // One snapshot from row 0 serves both rows, so the test relies on column 4 looking alike
        // in both of them at the start.
        const QColor swatch = t->model()->cellColor(0, 4);
        const int swatchStyle = t->model()->cellLineStyle(0, 4);
        std::unique_ptr<MyMenu> menu(t->controller()->contextMenuAt(t->headerPos(10)));
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == entry)
                action = a;
        QVERIFY(action);
        // One handler serves both data rows: the color entry opens a color dialog, the line style
        // entry an input dialog with a combo box.
        RunCommandsAnswerer answers({[](QWidget* dialog) {
            if (auto* colors = qobject_cast<QColorDialog*>(dialog)) {
                colors->setCurrentColor(QColor("#123456"));
                colors->accept();
            } else {
                auto* input = qobject_cast<QInputDialog*>(dialog);
                QVERIFY(input);
                // Index 1 is the second style in the list, for which the model must report the
                // value 2.
                input->findChild<QComboBox*>()->setCurrentIndex(1);
                input->accept();
            }
        }});
        action->trigger();
        QCOMPARE(answers.pending(), 0);
        for (int row = 0; row < 2; ++row) {
            if (entry.contains("color"))
                QCOMPARE(t->model()->cellColor(row, 10), QColor("#123456"));
            else
                QCOMPARE(t->model()->cellLineStyle(row, 10), 2);
            QCOMPARE(t->model()->cellColor(row, 4), swatch);
            QCOMPARE(t->model()->cellLineStyle(row, 4), swatchStyle);
        }
    }

    // Below the last row the header menu of the column under the mouse; hidden columns can be restored.
    void emptyAreaGivesHeaderMenu()
    {
        auto t = makeTab(1);
        // Hiding a column first gives the header menu something to restore.
        t->model()->setColumnVisible(20, false);
        QStringList texts = t->menuAt(t->headerPos(26));
        const QString restore = "Restore column > " + t->model()->headerData(20, Qt::Horizontal).toString();
        QVERIFY2(texts.contains(restore), qPrintable(texts.join(", ")));
        const QRect cell = t->view()->visualRect(t->model()->index(0, 26));
        // Keeps the x of column 26 but goes 40 pixels below the table's single row, so the point
        // hits the column and no cell.
        const QPoint below = t->view()->viewport()->mapToGlobal(QPoint(cell.center().x(), cell.bottom() + 40));
        texts = t->menuAt(below);
        QVERIFY(texts.contains("Hide column"));
        QVERIFY(texts.contains(restore));
        QVERIFY(!texts.contains("Export to CSV"));

        // menuAt() deletes its menu after reading the texts, so a fresh one is needed to trigger
        // an entry.
        std::unique_ptr<MyMenu> menu(t->controller()->contextMenuAt(below));
        for (QAction* action : menu->actions())
            if (action->menu())
                for (QAction* entry : action->menu()->actions())
                    if (entry->property("column").toInt() == 20)
                        entry->trigger();
        QVERIFY(t->model()->isColumnVisible(20));
    }

    // A right click on the viewport reaches the controller through the view and opens the cell menu there.
    void rightClickOpensTheMenu()
    {
        auto t = makeTab(1);
        const QPoint global = t->cellPos(0, 14);
        QStringList shown;
        QTimer poll;
        // The open menu holds up the sendEvent() call below, so its texts must be read and the
        // menu closed from a timer.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = runMenuTexts(menu);
                menu->close();
            }
        });
        poll.start(20);
        // The event needs the position twice, in viewport and in screen coordinates, and both must
        // name the same point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, t->view()->viewport()->mapFromGlobal(global), global);
        QApplication::sendEvent(t->view()->viewport(), &event);
        QVERIFY(shown.contains("Set color for rows"));
        // Column 14 has no curve entries, so their absence shows that the menu was built for the
        // clicked cell.
        QVERIFY(!shown.contains("Set color for cells"));
    }

    void deleteKey()
    {
        auto t = makeTab(3);
        // The event is passed straight to the event filter, so the test does not depend on
        // keyboard focus. A true result means the key was consumed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // Nothing selected: nothing closes, the key is still taken.
        t->view()->clearSelection();
        QVERIFY(t->controller()->eventFilter(t->view(), &press));
        QCOMPARE(t->model()->rowCount(), 3);
        // One selected cell is enough to close its run, whatever the column: the cells lie in rows
        // 0 and 2, so row 1 must remain.
        t->view()->selectionModel()->select(t->model()->index(0, 14), QItemSelectionModel::Select);
        t->view()->selectionModel()->select(t->model()->index(2, 20), QItemSelectionModel::Select);
        // Remembered by pointer, because the run moves from row 1 to row 0 once the first row is
        // gone.
        RunData* middle = t->model()->runAt(1);
        QVERIFY(t->controller()->eventFilter(t->view(), &press));
        QCOMPARE(t->model()->rowCount(), 1);
        QCOMPARE(t->model()->runAt(0), middle);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QVERIFY(!t->controller()->eventFilter(t->view(), &other));
    }

    // The player gets three separate arguments, the last the video's absolute path.
    void videoDoubleClickStartsThePlayer()
    {
        auto t = makeTab(1);
        RunData* run = t->model()->runAt(0);
        QTemporaryDir bin;
        const QString argsFile = bin.filePath("args.txt");
        {
            // A small script named vlc takes the player's place and writes each argument on a line
            // of its own. A path split at a space would show up as an extra line.
            QFile player(bin.filePath("vlc"));
            QVERIFY(player.open(QIODevice::WriteOnly));
            player.write(
                QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n").arg(argsFile).toUtf8());
            player.close();
            player.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH");
        // The script's directory goes in front, so it is found before an installed player; the old
        // value is kept behind it and restored later.
        qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
        // Without the video file nothing starts.
        t->model()->slot_indexDoubleClicked(t->model()->index(0, 3));
        // Something that must not happen cannot be waited for, so a fixed pause gives a wrongly
        // started script time to write its file.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(argsFile));
        // The video's directory may not exist yet. An empty file is enough, because the script
        // does not read it.
        QDir().mkpath(QFileInfo(run->getVideoFilePath()).path());
        QFile video(run->getVideoFilePath());
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.close();
        t->model()->slot_indexDoubleClicked(t->model()->index(0, 3));
        // The shell creates the output file before the loop writes to it, so existence alone could
        // be seen too early; the size is checked as well.
        QTRY_VERIFY(QFile::exists(argsFile) && QFileInfo(argsFile).size() > 0);
        qputenv("PATH", oldPath);
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"--verbose", "0", QFileInfo(run->getVideoFilePath()).absoluteFilePath()}));
        QFile::remove(run->getVideoFilePath());
    }

    void equalRangeChangesNothing()
    {
        auto t = makeTab(1);
        LoadedRunListModel* model = t->model();
        RunData* run = model->runAt(0);
        // The range dialog remembers the row it was opened for.
        RunCommandsAnswerer answerer({[](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); }});
        // Opened just to set the row and rejected at once, so the selection read next is still the
        // run's own.
        t->controller()->showRunRangeDialog(0);
        QCOMPARE(answerer.pending(), 0);
        const QPair<double, double> before = run->getSelection();
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        // Start and end are equal, so the range is empty: the run keeps its selection and the
        // model sends no change signal.
        model->slot_rangeSelectionChanged(0.5, 0.5);
        QCOMPARE(run->getSelection(), before);
        QCOMPARE(changes.count(), 0);
        model->slot_rangeSelectionChanged(0.2, 0.6);
        QCOMPARE(run->getSelection(), qMakePair(0.2, 0.6));
        // The run object's column tells the widgets to redraw the run.
        QVERIFY(std::any_of(changes.begin(), changes.end(), [](const QList<QVariant>& change) {
            // The first argument of dataChanged is the top-left index, and its column is what is
            // compared.
            return change.at(0).toModelIndex().column() == int(LoadedRunListField::RunObject);
        }));
    }

    void sendRunFileByEmail_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<bool>("commentAccepted");
        QTest::addColumn<bool>("sent");
        QTest::newRow("sent") << "lab@example.org" << true << true;
        QTest::newRow("no recipient") << "" << true << false;
        QTest::newRow("comment cancelled") << "lab@example.org" << false << false;
    }

    void sendRunFileByEmail()
    {
        QFETCH(QString, recipient);
        QFETCH(bool, commentAccepted);
        QFETCH(bool, sent);
        auto t = makeTab(1);
        QStringList calls;
        // Each mail adds three strings to the list: recipient, file name and body. An empty list
        // therefore means nothing was sent.
        AnalysisToolHooks::sendFileByEmail().set(
            [&calls](const QString& to, const QString& file, const QString& body) { calls << to << file << body; });
        QList<std::function<void(QWidget*)>> answers
            = {[recipient](QWidget* d) { answerInput(d, "Email", recipient, true); }};
        // An empty recipient ends the command after the first dialog. A second handler would stay
        // pending and fail the check, so it is added only when a recipient is given.
        if (!recipient.isEmpty())
            answers << [commentAccepted](QWidget* d) { answerInput(d, "Comment", "two\nlines", commentAccepted); };
        RunCommandsAnswerer answerer(answers);
        t->controller()->sendRunFileByEmail(0);
        QCOMPARE(answerer.pending(), 0);
        if (sent)
            QCOMPARE(calls, QStringList({recipient, t->model()->runAt(0)->getFileName(), "two\nlines"}));
        else
            QVERIFY(calls.isEmpty());
    }

    void updateRunAfterConfirmation_data()
    {
        // The button travels through the data table as an int and is cast back in the handler.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("updated");
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    }

    void updateRunAfterConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, updated);
        auto t = makeTab(1);
        RunData* run = t->model()->runAt(0);
        const double recorded = run->getDynoSetting(IdEngineSpeedRatio, 0).toDouble();
        // Makes the current setting differ from the one stored in the run. If the run holds 2.0,
        // the schema now holds 3.5: "yes" must bring 3.5 into the run, "no" must leave 2.0.
        schema->setValue(int(IdEngineSpeedRatio), 0, recorded + 1.5);
        RunCommandsAnswerer answerer(
            {[answer](QWidget* d) { answerMessageBox(d, QMessageBox::StandardButton(answer)); }});
        t->controller()->updateRunWithCurrentSettings(0);
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(run->getDynoSetting(IdEngineSpeedRatio, 0).toDouble(), updated ? recorded + 1.5 : recorded);
        // The schema is shared by all tests of this class, so the old value is put back.
        schema->setValue(int(IdEngineSpeedRatio), 0, recorded);
    }

    // A second command adds its runs to the open tool; closing the tool lets the next command open a new one.
    void inertiaCalibrationKeepsOneTool()
    {
        auto t = makeTab(3);
        LoadedRunListModel* model = t->model();
        // Not installed: nothing opens.
        t->controller()->openInertiaCalibration({0});
        QVERIFY(t->controller()->inertiaCalibrationTool() == nullptr);

        int opened = 0;
        QList<RunData*> added;
        // Becomes null when the tool is deleted, which is how the test sees the deletion further
        // down.
        QPointer<QWidget> tool;
        AnalysisToolHooks::inertiaCalibrationTool().set([&](RunData* run, QWidget* parent) -> QWidget* {
            ++opened;
            added << run;
            tool = new StandInInertiaTool(parent);
            return tool;
        });
        AnalysisToolHooks::addInertiaCalibrationRun().set([&](QWidget* target, RunData* run) {
            QCOMPARE(target, tool.data());
            added << run;
        });
        // With the hook installed, an empty row list still opens no tool.
        t->controller()->openInertiaCalibration({});
        QCOMPARE(opened, 0);
        // The first run goes to the hook that creates the tool, the second to the hook that adds
        // runs. The next command finds the tool open and uses the adding hook alone, so one tool
        // ends up with three runs in row order.
        t->controller()->openInertiaCalibration({0, 1});
        t->controller()->openInertiaCalibration({2});
        QCOMPARE(opened, 1);
        QCOMPARE(added, QList<RunData*>({model->runAt(0), model->runAt(1), model->runAt(2)}));
        QCOMPARE(t->controller()->inertiaCalibrationTool(), tool.data());
        // The tool ends (Ok, Cancel or its close button): forgotten, then deleted.
        emit static_cast<StandInInertiaTool*>(tool.data())->signal_closeEvent();
        // The controller must drop its pointer during the signal itself, while the deletion may
        // come later through the event loop; that is why the next check retries.
        QVERIFY(t->controller()->inertiaCalibrationTool() == nullptr);
        QTRY_VERIFY(!tool);
        t->controller()->openInertiaCalibration({1});
        QCOMPARE(opened, 2);
        delete tool;
    }
};

VARNIX_TEST_MAIN(TestRunCommands)
#include "tst_runcommands.moc"
