/*
 * Drives a PointVectorEditor, a table and plot over one list of x/y points, through its slots, key
 * presses and popup menus, and compares the points, axes, signals and tracker with fixed
 * expectations. Each test builds its own editors, while the settings store, the input channel
 * table and the file dialog runner are replaced once before the tests and put back after them.
 * Much of the editor's work is queued, so the tests run the event loop before they look at signals
 * or tracker positions. Menus and dialogs block their caller, so a timer that answers them has to
 * be armed first. Throughout, row and axis 0 stand for y, row and axis 1 for x, and a column is a
 * point.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "channels/UserChannelTable.h"
#include "functions/ArgumentWidgetHooks.h"
#include "functions/Map1D.h"
#include "functions/PointVectorEditor.h"
#include "functions/PointVectorEditorAxis.h"
#include "functions/PointVectorModel.h"
#include "functions/PointVectorPlotView.h"
#include "functions/RelativeXProxyModel.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/numbers/DoubleSpinBoxDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace {

using Points = QList<QPointF>;
// NaN is unequal to itself under ==, so it shows whether the editor's own comparison can recognise
// an unchanged vector.
const double editorNaN = std::numeric_limits<double>::quiet_NaN();

// Runs `handle` on the next popup menu or modal dialog that opens.
void onNextPopup(std::function<void(QWidget*)> handle)
{
    // Call this before the action that opens the popup: menus and modal dialogs block the caller
    // in their own event loop, and the timer ticks inside that loop. The timer polls until some
    // popup turns up, so one that was armed without need would answer a later popup.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        QWidget* widget = QApplication::activePopupWidget();
        if (!widget)
            widget = QApplication::activeModalWidget();
        if (!widget)
            return;
        // Stopped before the handler runs, because the handler may start a nested event loop in
        // which a further tick would run it a second time. Deletion is deferred since the timer is
        // still emitting its signal here.
        timer->stop();
        timer->deleteLater();
        handle(widget);
    });
    timer->start();
}

// Submenus are listed as "menu: " plus their title, so that one comparison covers the order, the
// texts and which entries open a submenu.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->menu() ? "menu: " + action->menu()->title() : action->text());
    return texts;
}

// Picks the entry of the menu by its text (the menu closes first, then it runs).
void pickEntry(QWidget* popup, const QString& text)
{
    // QVERIFY and QFAIL return from this helper alone. The failure is recorded, but the test that
    // opened the menu carries on.
    auto* menu = qobject_cast<QMenu*>(popup);
    QVERIFY(menu);
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    // The menu is closed before the failure is reported, or the call that opened it would stay
    // blocked.
    menu->close();
    QFAIL(qPrintable("no menu entry " + text));
}

// Builds a channel that measures rotational speed. The setup fields are written directly, so the
// change signal has to be emitted by hand afterwards.
std::unique_ptr<RunChannel> speedChannel(const QString& key, const QString& name)
{
    auto channel = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityRotationalSpeed);
    channel->setup->key = key;
    channel->setup->displayName = name;
    channel->setup->unitType = QuantityRotationalSpeed;
    emit channel->setup->signal_setupChanged();
    return channel;
}

// Reads one row as displayed text, so units, decimals and a proxy's changes are included. On the
// editor's models row 0 gives the y values and row 1 the x values, one text per point.
QStringList rowTexts(const QAbstractItemModel* model, int row)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts.append(model->data(model->index(row, column)).toString());
    return texts;
}

} // namespace

// Fixture whose members outlive the single tests. What a test changes in them, such as the
// channel's display name or the next file, has to be set back for the tests that follow.
class TestPointVectorEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Owned here and handed out as a raw pointer by the channel table and the channel chooser, so
    // it has to outlive their use of it.
    std::unique_ptr<RunChannel> engineSpeed;
    UserChannelTable_t savedTable;
    PathSaver::FileDialogRunner previousRunner;
    // Path that the replaced file dialog selects. While it is empty the dialog counts as rejected.
    QString nextFile;
    // File name the last dialog offered on its own, noted before nextFile is selected over it.
    QString proposedName;

    static void restartStore()
    {
        // Syncs, drops and recreates the settings singleton, so a later read can't be answered
        // from the old instance's memory. Pointers into the old instance are dead afterwards.
        MySettings::instance().sync();
        MySettings::destroyInstance();
        MySettings::instance();
    }

    static void makeCurrent(PointVectorEditor& editor, int row, int column, bool select = true)
    {
        // The index comes from the proxy model, because that is the model the table view shows. An
        // index of pointModel() would belong to another model and not fit this selection model.
        const QModelIndex index = editor.proxyModel()->index(row, column);
        editor.selectionModel()->setCurrentIndex(
            index, select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    }

    static void showAndWait(QWidget& widget)
    {
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }

private slots:
    void initTestCase()
    {
        // The expected texts, such as "50.00" and "2.5e-03", need a decimal point whatever the
        // locale of the machine.
        QLocale::setDefault(QLocale::c());
        // The temporary home has to exist before the settings singleton is first created, and the
        // units before the channel and the editors that use them.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        engineSpeed = speedChannel("I_engine", "Engine speed");
        UserChannelTable_t table;
        // The lookup compares with the key the channel has at the time of the call. Keys other
        // than that one give null.
        RunChannel* channel = engineSpeed.get();
        table.channelByKey.set(
            [channel](const QString& key) -> RunChannel* { return key == channel->setup->key ? channel : nullptr; });
        // The exchange installs the test table and keeps the previous one in a single step, for
        // cleanupTestCase to restore.
        savedTable = std::exchange(Channels::userChannelTable(UserChannelKind::InputChannels), table);
        // Stands in for running the file dialog, so no window waits for a user. It captures this
        // and therefore has to be replaced before the fixture goes away.
        previousRunner = PathSaver::setFileDialogRunner([this](QFileDialog& dialog) {
            proposedName = QFileInfo(dialog.selectedFiles().value(0)).fileName();
            if (nextFile.isEmpty())
                return int(QDialog::Rejected);
            dialog.selectFile(nextFile);
            return int(QDialog::Accepted);
        });
    }

    void cleanupTestCase()
    {
        // The runner refers to this object and the table's lookup to engineSpeed, so both are
        // taken out of global state while the fixture is still alive.
        PathSaver::setFileDialogRunner(previousRunner);
        Channels::userChannelTable(UserChannelKind::InputChannels) = savedTable;
        ArgumentWidgetHooks::hooks().chooseChannel.reset();
        MySettings::destroyInstance();
    }

    void constructionLayout()
    {
        PointVectorEditor editor(nullptr, "speed", "torque");
        // The third constructor argument, y, lands in row 0 and the second, x, in row 1. getAxis()
        // uses the same numbers and gives null beyond them.
        QCOMPARE(editor.pointModel()->headerData(1, Qt::Vertical).toString(), QString("speed"));
        QCOMPARE(editor.pointModel()->headerData(0, Qt::Vertical).toString(), QString("torque"));
        QCOMPARE(editor.getAxis(0), editor.yAxis);
        QCOMPARE(editor.getAxis(1), editor.xAxis);
        QVERIFY(!editor.getAxis(2));
        QCOMPARE(editor.yAxis->rangeMinSI(), -std::numeric_limits<double>::infinity());
        QVERIFY(editor.tableView()->horizontalHeader()->isHidden());
        QCOMPARE(editor.tableView()->model(), editor.proxyModel());
        QCOMPARE(editor.minimumSize(), QSize(400, 300));
        // With this attribute unset, mouse events the plot does not accept travel on to its parent
        // widget.
        QVERIFY(!editor.plotView()->testAttribute(Qt::WA_NoMousePropagation));
    }

    void setVectorSignalsOnceAfterTheChange()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        QSignalSpy changed(&editor, &AbstractPointVectorEditor::signal_vectorChanged);
        const Points points{{3, 1}, {1, 2}}; // taken as it is, unsorted
        editor.slot_setVector(points);
        QCOMPARE(editor.getVector(), points);
        // The spy records at the moment of emission, so 0 here means that the signal is still
        // waiting for the event loop. The extra processEvents() below then shows that no second
        // one follows.
        QCOMPARE(changed.count(), 0); // queued
        QTRY_COMPARE(changed.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).value<Points>(), points);
        QCOMPARE(editor.tableView()->model()->columnCount(), 2);

        // The spy stands at 1 and may rise by one in total. A difference of 1e-14 counts as no
        // change, the step to NaN is a change, and setting the same NaN again is not.
        editor.slot_setVector({{3, 1 + 1e-14}, {1, 2}});
        editor.slot_setVector({{editorNaN, 1}});
        editor.slot_setVector({{editorNaN, 1}}); // NaN equals NaN
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(editor.getVector().size(), 1);
    }

    void synchronizedEditorsEndTheirEcho()
    {
        PointVectorEditor first(nullptr, "x", "y");
        PointVectorEditor second(nullptr, "x", "y");
        // NaN and infinity are the hard cases for ending an echo: NaN == NaN is false and infinity
        // minus infinity is NaN, so a plain comparison would see a change each time. The events
        // are processed before the spies exist, so this first signal is not counted.
        first.slot_setVector({{editorNaN, 1}, {2, std::numeric_limits<double>::infinity()}});
        QCoreApplication::processEvents();
        QSignalSpy firstChanged(&first, &AbstractPointVectorEditor::signal_vectorChanged);
        QSignalSpy secondChanged(&second, &AbstractPointVectorEditor::signal_vectorChanged);
        first.synchronizeWith(&second);
        // One pass of the event loop may deliver a signal that queues the next. Twenty passes give
        // an endless echo time to push the counts past their limits.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(second.getVector().size(), 2);
        QVERIFY(secondChanged.count() <= 2);
        QCOMPARE(firstChanged.count(), 0);

        makeCurrent(second, 0, 1);
        second.insertPoint(true);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(first.getVector().size(), 3);
        // An edit in the second editor has to reach the first and then come to rest: twenty more
        // passes must not add a single signal in either editor.
        const int settled = firstChanged.count() + secondChanged.count();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(firstChanged.count() + secondChanged.count(), settled);
    }

    void trackerAndInsertCurrentPoint()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{0, 0}, {100, 10}});
        editor.enableTracker();
        showAndWait(editor);
        // getValueAt() interpolates linearly, here 10 * 50 / 100 = 5. On a visible editor with its
        // tracker enabled it also moves the tracker to the queried x, which shows up later through
        // the event loop.
        QCOMPARE(editor.getValueAt(50), 5.0);
        QTRY_COMPARE(editor.trackerShownX(), 50.0);
        QCOMPARE(editor.trackerShownY(), 5.0);
        QCOMPARE(editor.trackerXTextItem()->text(), QString("50.00"));
        QCOMPARE(editor.trackerYTextItem()->text(), QString("5.00"));
        QCOMPARE(editor.plotView()->plotLayout()->margins(), QMargins(0, 0, 20, 0));
        QCOMPARE(editor.trackerVerticalLineItem()->layer()->name(), QString("overlay"));

        QStringList entries;
        // The handler closes the menu itself, since slot_tableContextMenu() does not return while
        // the menu is open.
        onNextPopup([&entries](QWidget* popup) {
            entries = actionTexts(qobject_cast<QMenu*>(popup));
            popup->close();
        });
        editor.slot_tableContextMenu(QPoint(5, 5));
        QCOMPARE(entries,
                 QStringList({"Insert current point -  C", "Set current X value  -  S", "Insert point before  -  I",
                              "Insert point after   -  O", "Delete points        -  DEL"}));

        // C inserts the tracker's point (50, 5) where its x belongs, between 0 and 100. The new
        // point in column 1 becomes the current one and the sole selection.
        QTest::keyClick(editor.tableView(), Qt::Key_C);
        QCOMPARE(editor.getVector(), Points({{0, 0}, {50, 5}, {100, 10}}));
        QCOMPARE(editor.selectionModel()->currentIndex(), editor.proxyModel()->index(0, 1));
        QCOMPARE(editor.selectionModel()->selectedIndexes().size(), 1);

        // A cleared tracker shows "?" in both texts, and its vertical line rests at the lower end
        // of the x axis.
        editor.clearTracker();
        QTRY_COMPARE(editor.trackerXTextItem()->text(), QString("?"));
        QCOMPARE(editor.trackerYTextItem()->text(), QString("?"));
        QCOMPARE(editor.trackerVerticalLineItem()->start->coords().x(), editor.plotView()->xAxis->range().lower);
    }

    void hiddenEditorLeavesTheTracker()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{0, 0}, {100, 10}});
        editor.enableTracker();
        QCoreApplication::processEvents();
        // The editor was never shown, so the query for 50 still returns 5 but leaves the tracker
        // at 0.
        QCOMPARE(editor.trackerShownX(), 0.0);
        QCOMPARE(editor.getValueAt(50), 5.0);
        editor.clearTracker();
        QCoreApplication::processEvents();
        QCOMPARE(editor.trackerShownX(), 0.0);

        // Inside a window that is shown and then hidden again.
        QWidget window;
        // As a child the editor becomes visible and invisible with its window, although hide() is
        // not called on the editor itself. The query for 70 after window.hide() returns 7 and the
        // tracker stays at 20.
        editor.setParent(&window);
        editor.show();
        showAndWait(window);
        editor.getValueAt(20);
        QTRY_COMPARE(editor.trackerShownX(), 20.0);
        window.hide();
        QCOMPARE(editor.getValueAt(70), 7.0);
        QCoreApplication::processEvents();
        QCOMPARE(editor.trackerShownX(), 20.0);
        // window is declared after editor and so is destroyed first. It would delete the editor as
        // its child, although the editor lives on the stack.
        editor.setParent(nullptr);

        QStringList entries;
        onNextPopup([&entries](QWidget* popup) {
            entries = actionTexts(qobject_cast<QMenu*>(popup));
            popup->close();
        });
        PointVectorEditor untracked(nullptr, "x", "y");
        untracked.slot_tableContextMenu(QPoint(5, 5)); // no tracker: no C and S entries
        QCOMPARE(entries.size(), 3);
    }

    void setCurrentXValueMovesThePoint()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{0, 0}, {10, 1}, {20, 2}});
        editor.enableTracker();
        editor.setTrackerPosition(5, 0);
        QCoreApplication::processEvents();
        makeCurrent(editor, 0, 2);
        // S gives the current point the tracker's x and keeps its y, so (20, 2) becomes (5, 2). It
        // then sorts in before (10, 1), and the current index follows it from column 2 to column
        // 1.
        QTest::keyClick(editor.tableView(), Qt::Key_S);
        QCOMPARE(editor.getVector(), Points({{0, 0}, {5, 2}, {10, 1}}));
        QCOMPARE(editor.selectionModel()->currentIndex(), editor.proxyModel()->index(0, 1));
    }

    void pointKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selectedColumns"); // the first is the current one
        QTest::addColumn<Points>("expected");
        const Points start{{0, 0}, {10, 1}, {20, 2}};
        // An inserted point is a copy of the current one, here (10, 1).
        QTest::newRow("I before") << int(Qt::Key_I) << QList<int>{1} << Points{{0, 0}, {10, 1}, {10, 1}, {20, 2}};
        QTest::newRow("O after") << int(Qt::Key_O) << QList<int>{2} << Points{{0, 0}, {10, 1}, {20, 2}, {20, 2}};
        // Without a current cell the copy is made of the first point, at the front.
        QTest::newRow("I without current")
            << int(Qt::Key_I) << QList<int>{} << Points{{0, 0}, {0, 0}, {10, 1}, {20, 2}};
        QTest::newRow("Delete two") << int(Qt::Key_Delete) << QList<int>{0, 2} << Points{{10, 1}};
        QTest::newRow("C without tracker") << int(Qt::Key_C) << QList<int>{1} << start;
    }
    void pointKeys()
    {
        QFETCH(int, key);
        QFETCH(QList<int>, selectedColumns);
        QFETCH(Points, expected);
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{0, 0}, {10, 1}, {20, 2}});
        for (int i = 0; i < selectedColumns.size(); ++i) {
            // The second index is taken from the other row: {0, 2} selects the y cell of point 0
            // and the x cell of point 2. Either cell is enough to mark its point for deletion.
            const QModelIndex index = editor.proxyModel()->index(i % 2, selectedColumns[i]);
            if (i == 0)
                editor.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            else
                editor.selectionModel()->select(index, QItemSelectionModel::Select);
        }
        QTest::keyClick(editor.tableView(), Qt::Key(key));
        QCOMPARE(editor.getVector(), expected);
    }

    void returnOpensTheCellEditorOnce()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{0, 0}, {10, 1}});
        showAndWait(editor);
        makeCurrent(editor, 1, 1);
        QTest::keyClick(editor.tableView(), Qt::Key_Return);
        QVERIFY(editor.cellDelegate()->isEditorOpen());
        // Both keys go to the table and not to the spin box, which is how a key might reach the
        // commands during editing. The vector must keep its two points.
        QTest::keyClick(editor.tableView(), Qt::Key_Return); // consumed
        QTest::keyClick(editor.tableView(), Qt::Key_I);      // no command while editing
        QVERIFY(editor.cellDelegate()->isEditorOpen());
        QCOMPARE(editor.getVector().size(), 2);
        // The delegate's spin box is a child of the viewport. Row 1 holds x, so the value 4 turns
        // (10, 1) into (4, 1).
        auto* spinBox = editor.tableView()->viewport()->findChild<QDoubleSpinBox*>();
        QVERIFY(spinBox);
        spinBox->setValue(4);
        QTest::keyClick(spinBox, Qt::Key_Enter);
        QTRY_VERIFY(!editor.cellDelegate()->isEditorOpen());
        QCOMPARE(editor.getVector(), Points({{0, 0}, {4, 1}}));

        // Exponent notation: opening and closing the cell editor keeps the value.
        editor.slot_setVector({{0, 0.0025}});
        // Decimals of -1 switch to exponent notation. A spin box rounding to a fixed number of
        // places could commit 0.0025 as 0, so the stored value is compared after an Enter without
        // a change.
        editor.yAxis->setDecimals(-1);
        makeCurrent(editor, 1, 0);
        makeCurrent(editor, 0, 0);
        QCOMPARE(rowTexts(editor.proxyModel(), 0), QStringList({"2.5e-03"}));
        QTest::keyClick(editor.tableView(), Qt::Key_Return);
        spinBox = editor.tableView()->viewport()->findChild<QDoubleSpinBox*>();
        QVERIFY(spinBox);
        QTest::keyClick(spinBox, Qt::Key_Enter);
        QTRY_VERIFY(!editor.cellDelegate()->isEditorOpen());
        QCOMPARE(editor.getVector(), Points({{0, 0.0025}}));
    }

    void plotMenuWorksOnTheNearerAxis_data()
    {
        QTest::addColumn<bool>("nearBottom");
        QTest::addColumn<QString>("unitMenu");
        QTest::newRow("near the x axis") << true << "menu: Select unit for \"speed\"";
        QTest::newRow("near the y axis") << false << "menu: Select unit for \"volt\"";
    }
    void plotMenuWorksOnTheNearerAxis()
    {
        QFETCH(bool, nearBottom);
        QFETCH(QString, unitMenu);
        PointVectorEditor editor(nullptr, "x", "y");
        editor.xAxis->slot_setQuantity(QuantityRotationalSpeed);
        editor.xAxis->slot_setLabel("speed");
        editor.yAxis->slot_setQuantity(QuantityVoltage);
        editor.yAxis->slot_setLabel("volt");
        const int height = editor.plotView()->height();
        QStringList entries;
        onNextPopup([&entries](QWidget* popup) {
            entries = actionTexts(qobject_cast<QMenu*>(popup));
            popup->close();
        });
        // The distances to the left and bottom edges decide. (10, height - 5) is 10 from the left
        // and 5 from the bottom, so the x axis is nearer; (5, height - 10) is the mirrored case
        // for y.
        editor.slot_plotContextMenu(nearBottom ? QPoint(10, height - 5) : QPoint(5, height - 10));
        QCOMPARE(entries,
                 QStringList({unitMenu, "Set decimal count", "Save to CSV file", "Load from CSV file",
                              "Copy to clipboard", "Paste from clipboard"}));
    }

    void decimalCountDialog()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{1234, 1}});
        QSignalSpy setup(&editor, &AbstractPointVectorEditor::signal_setupChanged);
        int minimum = 0, maximum = 0;
        onNextPopup([&](QWidget* popup) {
            // The dialog's handler is armed before the entry is picked, because picking leads into
            // the dialog's blocking loop. The captured locals stay valid, as
            // slot_plotContextMenu() returns after all this is done.
            onNextPopup([&](QWidget* dialog) {
                auto* input = qobject_cast<QInputDialog*>(dialog);
                QVERIFY(input);
                minimum = input->intMinimum();
                maximum = input->intMaximum();
                input->setIntValue(-1);
                input->accept();
            });
            pickEntry(popup, "Set decimal count");
        });
        editor.slot_plotContextMenu(QPoint(10, editor.plotView()->height() - 5));
        QCOMPARE(minimum, -1);
        QCOMPARE(maximum, 10);
        // The dialog's lowest value, -1, selects exponent notation, so 1234 is shown as "1.2e+03".
        // The change is reported by one setup signal.
        QCOMPARE(editor.xAxis->decimals(), -1);
        QCOMPARE(rowTexts(editor.proxyModel(), 1), QStringList({"1.2e+03"}));
        QCOMPARE(setup.count(), 1);
    }

    void selectXChannel()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        QStringList entries;
        onNextPopup([&entries](QWidget* popup) {
            entries = actionTexts(qobject_cast<QMenu*>(popup));
            popup->close();
        });
        editor.slot_plotContextMenu(QPoint(5, 5));
        QVERIFY(!entries.contains("Select X channel"));

        // The entry was absent above and appears once this flag is set.
        editor.xChannelSelectable = true;
        RunChannel* offered = engineSpeed.get();
        // Replaces the channel chooser: the channel goes out through the pointer and true reports
        // a choice.
        ArgumentWidgetHooks::hooks().chooseChannel.set(
            [offered](QWidget*, const QList<RunChannel*>&, RunChannel** chosen) {
                *chosen = offered;
                return true;
            });
        onNextPopup([](QWidget* popup) { pickEntry(popup, "Select X channel"); });
        editor.slot_plotContextMenu(QPoint(5, 5)); // near the y axis, but the x axis is bound
        // The hook is global, so it is removed as soon as the menu call is back and before a check
        // can leave the test.
        ArgumentWidgetHooks::hooks().chooseChannel.reset();
        QCOMPARE(editor.xAxis->boundChannel(), offered);
        QCOMPARE(editor.xAxis->label(), QString("Engine speed"));
        QCOMPARE(editor.yAxis->boundChannel(), nullptr);
    }

    void channelBindingSetsLabelQuantityAndUnit()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{10, 1}});
        QSignalSpy setup(&editor, &AbstractPointVectorEditor::signal_setupChanged);
        editor.xAxis->bindChannel(engineSpeed.get());
        QCOMPARE(editor.xAxis->label(), QString("Engine speed"));
        QCOMPARE(editor.xAxis->quantity(), QuantityRotationalSpeed);
        QCOMPARE(editor.xAxis->unit(), Units::defaultUnit(QuantityRotationalSpeed));
        QCOMPARE(editor.xAxis->channelKey(), QString("I_engine"));
        QCOMPARE(editor.pointModel()->headerData(1, Qt::Vertical).toString(), QString("Engine speed [RPM]"));
        QVERIFY(setup.count() > 0);

        // RPS is set instead of the default RPM to show that a new channel setup updates the label
        // but keeps the user's unit, as long as the quantity is unchanged.
        editor.xAxis->setUnitName("RPS");
        engineSpeed->setup->displayName = "Motor speed";
        emit engineSpeed->setup->signal_setupChanged();
        QCOMPARE(editor.xAxis->label(), QString("Motor speed"));
        QCOMPARE(editor.xAxis->unitName(), QString("RPS")); // same quantity: the chosen unit stays

        // Unbinding does not keep the channel's values: the label becomes "unknown", the quantity
        // unitless and the key empty.
        editor.xAxis->bindChannel(nullptr);
        QCOMPARE(editor.xAxis->label(), QString("unknown"));
        QCOMPARE(editor.xAxis->quantity(), QuantityUnitless);
        QCOMPARE(editor.xAxis->channelKey(), QString());
        // The channel is shared, and later tests expect its label to be "Engine speed".
        engineSpeed->setup->displayName = "Engine speed";
    }

    void xmlForm()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.xAxis->slot_setQuantity(QuantityVoltage);
        editor.xAxis->setUnitName("mV");
        editor.yAxis->slot_setLabel("gain");
        QCOMPARE(editor.pointModel()->headerData(0, Qt::Vertical).toString(), QString("gain []"));
        QCOMPARE(editor.plotView()->yAxis->label(), QString("gain []"));
        editor.slot_setVector({{0.5, 2}, {1.5, 3}});
        QDomDocument document;
        QDomElement element = document.createElement("characteristic");
        editor.saveToXml(element);
        // Points are written as "x,y" pairs, each followed by a space, in SI units: x is shown in
        // mV, yet 0.5 V is stored as 0.5 and not as 500.
        QCOMPARE(element.attribute("vector"), QString("0.5,2 1.5,3 "));
        QCOMPARE(element.firstChildElement("axis_0").attribute("unit"), QString(""));
        QCOMPARE(element.firstChildElement("axis_1").attribute("unit"), QString("mV"));
        QCOMPARE(element.firstChildElement("axis_1").attribute("decimals"), QString("2"));
        QCOMPARE(element.firstChild().toElement().tagName(), QString("axis_0"));

        PointVectorEditor copy(nullptr, "x", "y");
        copy.xAxis->slot_setQuantity(QuantityVoltage);
        // Decimals of 15 are limited to 10 on loading. An axis element without the attribute gives
        // 0, not the 2 places an axis starts with.
        element.firstChildElement("axis_1").setAttribute("decimals", "15");
        element.firstChildElement("axis_0").removeAttribute("decimals");
        copy.loadFromXml(element);
        QCOMPARE(copy.getVector(), editor.getVector());
        QCOMPARE(copy.xAxis->unitName(), QString("mV"));
        QCOMPARE(copy.xAxis->decimals(), 10);
        QCOMPARE(copy.yAxis->decimals(), 0);

        QDomElement bare = document.createElement("characteristic");
        bare.setAttribute("vector", "1,1 ");
        copy.loadFromXml(bare); // no axis children: the axes stay
        QCOMPARE(copy.getVector(), Points({{1, 1}}));
        QCOMPARE(copy.xAxis->decimals(), 10);
        // A missing vector attribute means no points, so the old ones are cleared, whereas missing
        // axis elements leave the axes as they are.
        copy.loadFromXml(document.createElement("characteristic"));
        QVERIFY(copy.getVector().isEmpty());
    }

    void map1DRoundTrip()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.yAxis->slot_setQuantity(QuantityVoltage);
        editor.yAxis->setUnitName("mV");
        editor.yAxis->setDecimals(4);
        editor.slot_setVector({{0, 1}, {2, 3}});
        Map1D map;
        editor.storeToMap1D(map);
        // The map's axes use the editor's numbering, 0 for y and 1 for x. Its points are the plain
        // SI values, and valueAt(1) lies midway between 1 and 3.
        QCOMPARE(map.axes[0].unit, Units::getUnit(QuantityVoltage, "mV"));
        QCOMPARE(map.axes[0].decimals, 4);
        QCOMPARE(map.axes[1].unit, Units::unitlessUnit());
        QCOMPARE(map.points, editor.getVector());
        QCOMPARE(map.valueAt(1), 2.0);

        // As with XML, loading limits the decimals to 10. The last check shows the y values 1 V
        // and 3 V in mV with four places.
        map.axes[1].decimals = 12;
        PointVectorEditor loaded(nullptr, "x", "y");
        loaded.loadFromMap1D(map);
        QCOMPARE(loaded.yAxis->unit(), map.axes[0].unit);
        QCOMPARE(loaded.yAxis->decimals(), 4);
        QCOMPARE(loaded.xAxis->decimals(), 10);
        QCOMPARE(loaded.getVector(), map.points);
        QCOMPARE(rowTexts(loaded.pointModel(), 0), QStringList({"1000.0000", "3000.0000"}));
    }

    void relativeXTable()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.xAxis->setDecimals(0);
        editor.slot_setVector({{0, 0}, {10, 1}, {25, 2}});
        editor.setRelativeX();
        // The table shows each x as the step from the point before it: 10 - 0 = +10 and 25 - 10 =
        // +15, with +0 for the first. The conversion sits in the proxy, so the point model keeps
        // absolute values.
        QCOMPARE(rowTexts(editor.tableView()->model(), 1), QStringList({"+0", "+10", "+15"}));
        QCOMPARE(rowTexts(editor.pointModel(), 1), QStringList({"0", "10", "25"})); // what the plot reads
    }

    void csvFilesAndClipboard()
    {
        MessageCapture boxes;
        QTemporaryDir dir;
        PointVectorEditor editor(nullptr, "x", "y");
        editor.yAxis->slot_setLabel("torque");
        editor.xAxis->slot_setQuantity(QuantityVoltage);
        editor.xAxis->setUnitName("mV"); // the file holds SI whatever is shown
        const Points points{{0.5, 1}, {1.5, 2}};
        editor.slot_setVector(points);
        // The popup handler is armed first, since slot_plotContextMenu() blocks until the menu has
        // been answered.
        const auto runPlotEntry = [&editor](const QString& entry) {
            onNextPopup([entry](QWidget* popup) { pickEntry(popup, entry); });
            editor.slot_plotContextMenu(QPoint(5, 5));
        };

        nextFile = dir.filePath("curve.csv");
        runPlotEntry("Save to CSV file");
        // The proposed name is made from the y axis label.
        QCOMPARE(proposedName, QString("torque.csv"));
        QFile written(nextFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), QString("0.5,1 1.5,2 "));

        // The directory does not exist, so opening for writing fails. The next case fails for
        // reading, and a failed load must leave the points alone.
        nextFile = dir.filePath("missing/curve.csv");
        runPlotEntry("Save to CSV file");
        QCOMPARE(boxes.lastText(), QString("Can't open file for writing"));
        nextFile = dir.filePath("nothing.csv");
        runPlotEntry("Load from CSV file");
        QCOMPARE(boxes.lastText(), QString("Can't open file for reading"));
        QCOMPARE(editor.getVector(), points);

        QFile header(dir.filePath("header.csv"));
        QVERIFY(header.open(QIODevice::WriteOnly));
        // This file opens but starts with a header line. The outcome is an empty vector without an
        // error message, which the count of 2 at the end confirms.
        header.write("x,y\n1,2\n");
        header.close();
        nextFile = header.fileName();
        runPlotEntry("Load from CSV file");
        QVERIFY(editor.getVector().isEmpty());

        nextFile = dir.filePath("curve.csv");
        runPlotEntry("Load from CSV file");
        QCOMPARE(editor.getVector(), points);
        // From here on a file dialog would be rejected again.
        nextFile.clear();

        runPlotEntry("Copy to clipboard");
        QCOMPARE(QApplication::clipboard()->text(), QString("0.5,1 1.5,2 "));
        // Line breaks separate points as well as the spaces the editor writes itself.
        QApplication::clipboard()->setText("7,8\n9,10\n");
        runPlotEntry("Paste from clipboard");
        QCOMPARE(editor.getVector(), Points({{7, 8}, {9, 10}}));
        QCOMPARE(boxes.errorCount(), 2);
    }

    void settingsBinderRoundTrip()
    {
        // 1/7 has no short decimal form and 1e-9 vanishes in fixed notation with few places, so a
        // store that writes too few digits is noticed.
        const Points points{{0.5, 1.0 / 7.0}, {4.5, 1e-9}};
        // Both editors get the same object name and quantity, so the second can pick up what the
        // first one stored.
        const auto makeEditor = [] {
            auto editor = std::make_unique<PointVectorEditor>(nullptr, "x", "y");
            editor->setObjectName("DynoSetting/pointVectorTest");
            editor->yAxis->slot_setQuantity(QuantityVoltage);
            return editor;
        };
        {
            auto editor = makeEditor();
            MySettings::instance().bindPointVectorEditor(editor.get());
            editor->slot_setVector(points);
            editor->yAxis->setUnitName("mV");
            editor->yAxis->setDecimals(3);
            // The channel is set before the unit, because it brings the rotational speed quantity
            // that RPS belongs to.
            editor->xAxis->setChannelKey("I_engine");
            editor->xAxis->setUnitName("RPS");
            editor->xAxis->setDecimals(1);
            // Change signals are queued, so they have to be delivered before the editor is
            // destroyed at the end of this block.
            QCoreApplication::processEvents();
        }
        restartStore();
        auto editor = makeEditor();
        MySettings::instance().bindPointVectorEditor(editor.get());
        QCOMPARE(editor->getVector(), points);
        QCOMPARE(editor->yAxis->unitName(), QString("mV"));
        QCOMPARE(editor->yAxis->decimals(), 3);
        QCOMPARE(editor->xAxis->channelKey(), QString("I_engine"));
        QCOMPARE(editor->xAxis->label(), QString("Engine speed"));
        QCOMPARE(editor->xAxis->unitName(), QString("RPS"));
        QCOMPARE(editor->xAxis->decimals(), 1);
        // Shown in mV with three places, 1/7 V gives 142.857 and 1e-9 V gives 0.000. The vector
        // itself was compared above with its small value intact.
        QCOMPARE(rowTexts(editor->pointModel(), 0), QStringList({"142.857", "0.000"}));
    }

    // getValueAt from a worker while the GUI thread changes the points; meant
    // for the ThreadSanitizer build as much as for the plain one.
    void valueAtFromAnotherThread()
    {
        PointVectorEditor editor(nullptr, "x", "y");
        editor.slot_setVector({{0, 0}, {100, 10}});
        editor.enableTracker();
        showAndWait(editor);
        std::atomic<bool> stop{false};
        std::atomic<int> outside{0};
        std::atomic<int> calls{0};
        std::thread worker([&] {
            // The queried x runs through 0 to 100, the range both curves cover.
            for (int i = 0; !stop.load(); ++i) {
                const double y = editor.getValueAt(i % 101);
                // Written as a negated range so that NaN, for which both comparisons are false,
                // counts as outside too.
                if (!(y >= 0 && y <= 10))
                    ++outside;
                ++calls;
            }
        });
        for (int round = 0; round < 200; ++round) {
            // The vectors alternate between two and three points, so the length changes under the
            // reader as well. Their y values lie between 0 and 10, so a result beyond that would
            // come from a mixed state.
            editor.slot_setVector(round % 2 ? Points{{0, 10}, {50, 0}, {100, 10}} : Points{{0, 0}, {100, 10}});
            makeCurrent(editor, 0, 0);
            editor.insertPoint(true);
            editor.deleteSelectedPoints();
            QCoreApplication::processEvents();
        }
        // The worker is stopped and joined before the first check. A failing check returns from
        // the test, and destroying a thread that is still joinable ends the whole program.
        stop = true;
        worker.join();
        QCoreApplication::processEvents();
        QVERIFY(calls.load() > 0);
        QCOMPARE(outside.load(), 0);
        QVERIFY(std::isfinite(editor.trackerShownX()));
    }

    // A picture of an editor over a channel's x with its tracker (to
    // $VARNIX_SCREENSHOT_DIR for a look by eye; VARNIX_POINTVECTOR_DARK=1 for
    // the dark colours): the table in the axes' decimals, the tracker at the
    // curve's value.
    void pictureWithTracker()
    {
        AppColors::init(qEnvironmentVariableIsSet("VARNIX_POINTVECTOR_DARK"));
        PointVectorEditor editor(nullptr, "x", "y");
        editor.xAxis->bindChannel(engineSpeed.get());
        editor.yAxis->slot_setQuantity(QuantityVoltage);
        editor.yAxis->slot_setLabel("Sensor output");
        editor.yAxis->setDecimals(3);
        editor.xAxis->setDecimals(0);
        // x is in rad/s in steps of 104.72, which is 1000 revolutions per minute, so the table
        // shows round thousands.
        editor.slot_setVector({{0, 0.5}, {104.72, 0.9}, {209.44, 1.6}, {314.16, 2.2}, {418.88, 3.1}, {523.6, 4.5}});
        editor.enableTracker();
        editor.resize(700, 420);
        editor.move(10, 10);
        showAndWait(editor);
        // The plot draws the tracker on a queued replot after the texts change.
        bool trackerDrawn = false;
        // Each replot notes whether the text was already the new one. Waiting for the flag instead
        // of the text makes sure that the picture is taken after the tracker has been drawn at its
        // new place.
        const QMetaObject::Connection replots = connect(editor.plotView(), &QCustomPlot::afterReplot, &editor, [&] {
            trackerDrawn = editor.trackerXTextItem()->text() == QLatin1String("4918");
        });
        // 515 lies between 418.88 (3.1) and 523.6 (4.5): 3.1 + 96.12 / 104.72 * 1.4 is about
        // 4.385, the text expected below.
        VARNIX_FUZZY_COMPARE_D(editor.getValueAt(515), 3.1 + (515 - 418.88) / 104.72 * 1.4, 1e-12);
        makeCurrent(editor, 0, 2);
        // 515 rad/s is shown as 4918 1/min.
        QTRY_VERIFY(trackerDrawn);
        // The lambda writes to trackerDrawn, which is destroyed before the editor, so the
        // connection must not last until the end of the test.
        disconnect(replots);
        QCOMPARE(editor.trackerYTextItem()->text(), QStringLiteral("4.385"));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("pointvectoreditor"), &editor);
        QCOMPARE(rowTexts(editor.proxyModel(), 0), QStringList({"0.500", "0.900", "1.600", "2.200", "3.100", "4.500"}));
        QCOMPARE(rowTexts(editor.proxyModel(), 1), QStringList({"0", "1000", "2000", "3000", "4000", "5000"}));
        // Neither the query nor the tracker's move may shift the current cell chosen above.
        QCOMPARE(editor.selectionModel()->currentIndex(), editor.proxyModel()->index(0, 2));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the definition.
VARNIX_TEST_MAIN(TestPointVectorEditor)
#include "tst_pointvectoreditor.moc"
