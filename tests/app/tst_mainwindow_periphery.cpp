// Through the real main window, on runs written by varnix-example-run: the
// runs table's preview pop-up, a new image widget on an analysis desktop and
// the run range dialog's overview plot.

#include "TestMain.h"
#include "analysis/AMdiImage.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Ui_UI.h"
#include "app/paths/PathSaver.h"
#include "desktops/AnalyzeMdi.h"
#include "lib/MessageCapture.h"
#include "projects/ProjectListModel.h"
#include "projects/Projects.h"
#include "projects/RunListModel.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/sqlview/MySQLTableView.h"

#include "TestUtil.h"

#include <QApplication>
#include <QDialog>
#include <QDomDocument>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRubberBand>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Chooses the entry of the next popup menu whose text matches.
void choosePeripheryMenuAction(const QString& text)
{
    // Call this before opening the menu: the timer fires inside the menu's own event loop, while
    // the code that opened it is still blocked.
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // No popup is up yet, so it arms itself again for the next turn of the event loop.
            // There is no limit on the tries.
            choosePeripheryMenuAction(text);
            return;
        }
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                // Making the entry active and pressing Return goes through the menu's key
                // handling, as a user's choice would, instead of triggering the action directly.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // Without a match the menu is closed, so that the blocked caller gets control back and the
        // test fails on its checks instead of hanging.
        menu->close();
    });
}

// Runs `handle` on the next modal dialog once it is open.
void handleModalDialog(const std::function<void(QDialog*)>& handle)
{
    // The callback is captured by value, because the timer fires after this function has returned.
    QTimer::singleShot(0, [handle] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog can be the active modal widget before it is visible, so both are asked for
        // before the callback runs.
        if (!dialog || !dialog->isVisible()) {
            handleModalDialog(handle);
            return;
        }
        // The callback has to close the dialog itself; otherwise the code that opened it stays
        // blocked.
        handle(dialog);
    });
}

// Delivers the event synchronously, so its effect can be read on the next line. `button` is the
// one that caused the event, `buttons` those held down after it: a drag move has none and left, a
// release has left and none.
void sendPeripheryMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                        Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Returns the colour at the centre of the shown picture, or an invalid colour while there is no
// pixmap, which lets a polling comparison go on waiting.
QColor labelColour(const AMdiImage* widget)
{
    const QPixmap pixmap = widget->getLabel()->pixmap();
    if (pixmap.isNull())
        return QColor();
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Found by object name among the top-level widgets, as the pop-up is a window of its own; null
// while none exists.
QWidget* previewPopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("runPreview"))
            return widget;
    return nullptr;
}

} // namespace

// initTestCase builds one window with one project and two loaded runs, and the tests share it.
// Each test switches to the tab it needs, so it does not depend on where the one before left the
// window.
class TstMainWindowPeriphery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    std::unique_ptr<MainUI> window;
    QTemporaryDir folder;
    QStringList runPaths;

    // This and the two accessors below go through the window, so they are valid only between
    // initTestCase and cleanupTestCase.
    Ui_UI* ui() const { return window->form(); }
    LoadedRunListModel* loaded() const { return ui()->analyze->loadedRuns(); }
    LoadedRunListController* runCommands() const { return ui()->analyze->loadedRunsController(); }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(folder.isValid());
        runPaths << folder.filePath(QStringLiteral("example_a.h5")) << folder.filePath(QStringLiteral("example_b.h5"));
        QProcess writer;
        writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-example-run"), runPaths);
        // False after two minutes as well as when the program could not be started.
        QVERIFY2(writer.waitForFinished(120000), "varnix-example-run did not finish");
        QCOMPARE(writer.exitCode(), 0);
        for (const QString& path : std::as_const(runPaths))
            QVERIFY(QFileInfo::exists(path));
        // Stands in for the user in file dialogs: it picks both pictures when the title speaks of
        // an image and both run files otherwise. It captures this object, so cleanupTestCase
        // replaces it with an empty runner.
        PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            dialog.setDirectory(folder.path());
            if (dialog.windowTitle().contains(QLatin1String("image"), Qt::CaseInsensitive))
                dialog.selectFile(QStringLiteral("\"red.png\" \"blue.png\""));
            else
                dialog.selectFile(QStringLiteral("\"example_a.h5\" \"example_b.h5\""));
            return int(QDialog::Accepted);
        });
        // Plain red and plain blue, so that a single pixel tells which picture is on display.
        for (const auto& [name, colour] : {std::pair{"red.png", Qt::red}, std::pair{"blue.png", Qt::blue}}) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(folder.filePath(QString::fromLatin1(name))));
        }

        window = std::make_unique<MainUI>();
        window->resize(1400, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Part of the start is done after the window is shown; the key presses below wait until
        // that is finished.
        QTRY_VERIFY_WITH_TIMEOUT(window->isDelayedStageDone(), 5000);

        // A project with the two runs, opened in ANALYZE, whose main graph writes their previews.
        MessageCapture capture;
        Projects* projects = ui()->projects;
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        projects->projectsView->tableView->setFocus();
        // N adds a project to the list; its row must be there before runs can be loaded into it.
        QTest::keyClick(projects->projectsView->tableView, Qt::Key_N);
        QTRY_COMPARE(projects->projectModel->rowCount(), 1);
        projects->runsView->tableView->setFocus();
        // L asks for run files; the runner set above answers with the two examples, which gives
        // two rows.
        QTest::keyClick(projects->runsView->tableView, Qt::Key_L);
        QTRY_COMPARE(projects->runModel->rowCount(), 2);
        QTableView* view = projects->runsView->tableView;
        view->selectAll();
        // Return on the selected runs opens them in ANALYZE. Reading the files takes time, hence
        // the longer wait.
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(loaded()->rowCount(), 2, 30000);
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        // previewPopUp relies on this preview, so the setup does not end before it is there.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded()->runAt(0)->getPreviewPower().isEmpty(), 10000);
        QCOMPARE(capture.errorCount(), 0);
    }

    void cleanupTestCase()
    {
        // The window goes first, while the settings and the home folder it may still write to
        // exist. The folder is removed last.
        window.reset();
        PathSaver::setFileDialogRunner({});
        MySettings::destroyInstance();
        home.reset();
    }

    // A tool-tip event over a run row shows the pop-up beside the cursor with
    // the run's power and torque curves.
    void previewPopUp()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::ProjectsTab);
        QTableView* view = ui()->projects->runsView->tableView;
        // A hidden column has no usable cell rectangle, so the first visible one is taken.
        int column = 0;
        while (column < view->model()->columnCount() && view->isColumnHidden(column))
            ++column;
        const QRect cell = view->visualRect(view->model()->index(0, column));
        QVERIFY(cell.isValid());
        const QPoint local = cell.center();
        const QPoint global = view->viewport()->mapToGlobal(local);
        // Sent to the viewport, which is where an item view gets its tool-tip events, with the
        // position in both local and global coordinates.
        QHelpEvent event(QEvent::ToolTip, local, global);
        QApplication::sendEvent(view->viewport(), &event);
        QWidget* popup = previewPopup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->isVisible());
        // The offset keeps the pop-up clear of the cursor: with the cursor at (400, 300) it stands
        // at (405, 320).
        QCOMPARE(popup->pos(), global + QPoint(5, 20));
        QCOMPARE(popup->size(), QSize(300, 200));
        auto* plot = popup->findChild<VectorScatterPlot*>();
        QVERIFY(plot);
        QCOMPARE(plot->curve(1)->dataCount(), 100);
        QCOMPARE(plot->curve(0)->dataCount(), 100);
        // The first letter is left out so that the check holds for either case of "Power" and
        // "Torque".
        QVERIFY(plot->yAxis2->label().contains(QLatin1String("ower")));
        QVERIFY(plot->yAxis->label().contains(QLatin1String("orque")));

        // Hiding is checked without waiting, so it has to happen while the leave event is handled.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
        QVERIFY(!popup->isVisible());
    }

    // "New image" opens the configuration; the widget then shows image 1 and
    // image 2 in turn, and the desktop file keeps both and the interval.
    void newImageWidget()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        AnalyzeMdi* mdi = nullptr;
        // The window can hold several analysis desktops; the visible one is the one a user would
        // right-click.
        for (AnalyzeMdi* candidate : window->findChildren<AnalyzeMdi*>())
            if (candidate->isVisible())
                mdi = candidate;
        QVERIFY(mdi);
        QString title;
        // Both this handler and the menu choice are armed before the signal below is emitted,
        // because the menu and the dialog run inside that one call.
        handleModalDialog([&title](QDialog* dialog) {
            title = dialog->windowTitle();
            // The first button of the dialog adds pictures; the file dialog it opens is answered
            // by the runner with red.png and blue.png.
            if (auto* add = dialog->findChild<QPushButton*>())
                add->click();
            // Half a second between pictures, which the desktop file holds as 500.
            if (auto* interval = dialog->findChild<QDoubleSpinBox*>())
                interval->setValue(0.5);
            dialog->close();
        });
        choosePeripheryMenuAction(QStringLiteral("New image"));
        // Emitting the signal takes the place of a right click at that point. The call returns
        // once the dialog is closed, so the title can be compared right away.
        emit mdi->customContextMenuRequested(QPoint(20, 20));
        QCOMPARE(title, QStringLiteral("Widget Configuration"));
        AMdiImage* image = mdi->findChild<AMdiImage*>();
        QVERIFY(image);
        QCOMPARE(image->getImagePaths().size(), 2);
        // Red must be seen before blue, the order in which the files were selected; seeing both
        // proves that the widget swaps them.
        QTRY_COMPARE(labelColour(image), QColor(Qt::red));
        QTRY_COMPARE(labelColour(image), QColor(Qt::blue));

        // The widget's element is "image" too; its setup holds the pictures.
        const QString file = mdi->getFileName();
        // Reads the file anew at each call. A file that is absent or cannot be parsed yet gives
        // empty results, which the polling check below takes as not saved so far.
        const auto storedImages = [&file]() {
            QStringList sources;
            QString swapTime;
            QFile f(file);
            QDomDocument document;
            if (!f.open(QIODevice::ReadOnly) || !document.setContent(&f))
                return qMakePair(sources, swapTime);
            const QDomElement widget = document.documentElement().firstChildElement(QStringLiteral("image"));
            const QDomElement setup = widget.firstChildElement(QStringLiteral("setup"));
            for (QDomElement e = setup.firstChildElement(QStringLiteral("image")); !e.isNull();
                 e = e.nextSiblingElement(QStringLiteral("image")))
                sources << e.attribute(QStringLiteral("src"));
            swapTime = setup.attribute(QStringLiteral("swapTime"));
            return qMakePair(sources, swapTime);
        };
        // Waits for the desktop to be saved before the exact paths and the interval are compared.
        QTRY_COMPARE_WITH_TIMEOUT(storedImages().first.size(), 2, 10000);
        QCOMPARE(
            storedImages().first,
            QStringList({folder.filePath(QStringLiteral("red.png")), folder.filePath(QStringLiteral("blue.png"))}));
        QCOMPARE(storedImages().second, QStringLiteral("500"));
    }

    // "Select display range": a drag on the plot becomes the run's selection;
    // plus and the scroll bar move the view.
    void selectDisplayRange()
    {
        ui()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        QTableView* table = ui()->analyze->runTable();
        table->clearSelection();
        RunData* run = loaded()->runAt(0);
        // Kept to prove at the end that the dialog changed the selection.
        const QPair<double, double> before = run->getSelection();
        int column = 0;
        while (column < loaded()->columnCount() && table->isColumnHidden(column))
            ++column;
        const QPoint cell = table->visualRect(loaded()->index(0, column)).center();
        // The menu is asked for at a global position, as a right click would give it, and the test
        // owns the returned object.
        std::unique_ptr<MyMenu> menu(runCommands()->contextMenuAt(table->viewport()->mapToGlobal(cell)));
        QVERIFY(menu);
        QAction* select = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Select display range"))
                select = action;
        QVERIFY(select);

        // Filled in by the handler and checked after the dialog has closed: a failing QVERIFY
        // inside the lambda would leave just the lambda and skip the close.
        QPair<double, double> marked;
        bool zoomed = false, scrolled = false, banded = false;
        handleModalDialog([&](QDialog* dialog) {
            auto* range = dialog->findChild<RangeSelectionPlot*>();
            if (range) {
                // Brings the plot's layout up to date, so that the axis rectangle and the
                // conversions to pixels below are right.
                range->plot->replot();
                const QCPRange time = range->timeAxis->range();
                const int y = range->plot->axisRect()->center().y();
                // The drag covers 20 % to 60 % of the visible time: on an axis from 0 to 10 it
                // runs from about 2 to 6. Cutting to whole pixels shifts the ends a little, so the
                // result is read from the plot rather than computed.
                const QPoint a(int(range->timeAxis->coordToPixel(time.lower + 0.2 * time.size())), y);
                const QPoint b(int(range->timeAxis->coordToPixel(time.lower + 0.6 * time.size())), y);
                sendPeripheryMouse(range->plot, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
                sendPeripheryMouse(range->plot, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
                sendPeripheryMouse(range->plot, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
                marked = range->selection();
                banded = !range->selectionBand->isHidden();
                QTest::keyClick(range, Qt::Key_Plus);
                // The visible span must have shrunk to under 60 % of what it was: from 10 to less
                // than 6.
                zoomed = range->timeAxis->range().size() < 0.6 * time.size();
                const double lower = range->timeAxis->range().lower;
                // Going to the far end must move the left edge to a later time; this needs the
                // zoomed view, as a full view has nowhere to scroll.
                range->scrollBar->setValue(range->scrollBar->maximum());
                scrolled = range->timeAxis->range().lower > lower;
            }
            dialog->close();
        });
        // Returns after the handler has closed the dialog, so the values it filled in are ready.
        select->trigger();
        QVERIFY(banded);
        QVERIFY(zoomed);
        QVERIFY(scrolled);
        QVERIFY(marked.second > marked.first);
        QVERIFY(run->getSelection() != before);
        // The run must have taken over what the plot had marked, although the dialog was merely
        // closed; the tolerance allows for rounding.
        QVERIFY(std::abs(run->getSelection().first - marked.first) < 1e-9);
        QVERIFY(std::abs(run->getSelection().second - marked.second) < 1e-9);
    }
};

VARNIX_TEST_MAIN(TstMainWindowPeriphery)
#include "tst_mainwindow_periphery.moc"
