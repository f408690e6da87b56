/*
 * Exercises the table widget from outside: rows are sorted, filtered, selected or typed on in the
 * inner QTableView, and signal spies check that the wrapper reports source model rows rather than
 * view lines. One test drives the filter box key helper on a plain QTableView, and the last one
 * checks that column widths survive a reload of the settings under separate view names. Before
 * each test init() sets up a temporary home and then the settings singleton, and cleanup() removes
 * them in reverse. Models are parented to the view they are shown in, so they are deleted with it.
 */
#include "TestMain.h"
#include "app/MySettings.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/tableview/FilterBoxKeys.h"
#include "widgets/tableview/MyTableView.h"
#include "TestUtil.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Ten rows "row 0" .. "row 9"; column 1 sorts by the reversed number.
QStandardItemModel* makeModel(QObject* parent)
{
    // The parent owns the model and the model owns its items, so callers delete neither.
    auto* model = new QStandardItemModel(10, 3, parent);
    for (int r = 0; r < 10; ++r) {
        auto* name = new QStandardItem(QString("row %1").arg(r));
        // Columns 0 and 1 hold their number as an int under UserRole besides the text; column 2
        // has text only.
        name->setData(r, Qt::UserRole);
        model->setItem(r, 0, name);
        // Model row 7 gets 2 here and row 9 gets 0, so an ascending sort on this column turns the
        // row order round and view lines stop matching model rows.
        auto* reversed = new QStandardItem(QString::number(9 - r));
        reversed->setData(9 - r, Qt::UserRole);
        model->setItem(r, 1, reversed);
        model->setItem(r, 2, new QStandardItem(r % 2 ? "odd" : "even"));
    }
    return model;
}

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void init()
    {
        // The home comes first, so that the settings object is created while the temporary home is
        // in place.
        home = std::make_unique<TestUtil::TemporaryHome>();
        MySettings::instance();
    }
    void cleanup()
    {
        // Settings go before the home, so the folder still exists while the singleton is torn
        // down.
        MySettings::destroyInstance();
        home.reset();
    }

    void keyEventCarriesSortedModelRows()
    {
        MyTableView view(nullptr, "items");
        view.setModel(makeModel(&view));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The rows are picked out of order: a list in selection order would read 7, 2, 5 and fail
        // the comparison below.
        for (int row : {7, 2, 5})
            view.selectRow(row);
        QSignalSpy spy(&view, &MyTableView::signal_keyEvent);
        // The key goes to the inner table, which has to hand it on for the wrapper to signal it.
        // Arguments checked in these tests are 0 for the selected model rows, 1 for the current
        // model row, 2 for the key and 3 for the modifiers.
        QTest::keyClick(view.tableView, Qt::Key_Delete);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QList<int>>(), QList<int>({2, 5, 7}));
        QCOMPARE(spy.at(0).at(2).toInt(), int(Qt::Key_Delete));
    }

    // "emitted" says whether the key must come out as signal_keyEvent. Plain arrows and Ctrl+A
    // stay with the table, while Alt+arrows, a bare letter and Return are passed on.
    void keysKeptOrPassed_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << true;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
        QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    }
    void keysKeptOrPassed()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, emitted);
        MyTableView view(nullptr, "items");
        view.setModel(makeModel(&view));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.tableView->setFocus();
        // Starting on row 3 leaves room to move, so a working Down ends on row 4.
        view.tableView->setCurrentIndex(view.proxy()->index(3, 0));
        QSignalSpy spy(&view, &MyTableView::signal_keyEvent);
        QTest::keyClick(view.tableView, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The modifier keys' own presses are passed on too; count the key itself.
        QList<QList<QVariant>> forKey;
        for (const QList<QVariant>& call : std::as_const(spy))
            if (call.at(2).toInt() == key)
                forKey << call;
        QCOMPARE(forKey.size(), emitted ? 1 : 0);
        // Only the Alt and Ctrl bits are compared; other flags that come with the key do not
        // matter.
        if (emitted)
            QCOMPARE(forKey.at(0).at(3).toInt() & int(Qt::AltModifier | Qt::ControlModifier), modifiers);
        // A key that is not passed on must still do its usual work in the table, so the missing
        // signal alone is not enough.
        if (key == Qt::Key_Down && !modifiers)
            QCOMPARE(view.tableView->currentIndex().row(), 4);
        if (key == Qt::Key_A && modifiers == Qt::ControlModifier)
            QCOMPARE(view.tableView->selectionModel()->selectedRows().size(), 10);
    }

    void currentRowIsModelRowUnderSortAndFilter()
    {
        MyTableView view(nullptr, "items");
        auto* model = makeModel(&view);
        view.setModel(model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.sortByColumn(1, Qt::AscendingOrder); // model row 9 shows first
        view.setColumnFilter(2, "odd");
        // Polls, because the filter may take effect after the call returns. The index below must
        // be taken only once the five odd rows are left.
        QTRY_COMPARE(view.proxy()->rowCount(), 5);
        // View line 1 is model row 7 (odd rows 9, 7, 5, 3, 1).
        const QModelIndex line = view.proxy()->index(1, 0);
        QCOMPARE(view.proxy()->mapToSource(line).row(), 7);
        // In Qt, setting the current index also selects it, which is why the selected rows are {7}
        // without a selectRow() call.
        view.tableView->setCurrentIndex(line);
        QSignalSpy spy(&view, &MyTableView::signal_keyEvent);
        QTest::keyClick(view.tableView, Qt::Key_Delete);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toInt(), 7);
        QCOMPARE(spy.at(0).at(0).value<QList<int>>(), QList<int>({7}));

        // Clearing the current index does not clear the selection, so both calls are needed. The
        // spy still holds the first key press, so the new one is call 1, with -1 for no current
        // row.
        view.tableView->selectionModel()->clearCurrentIndex();
        view.tableView->clearSelection();
        QTest::keyClick(view.tableView, Qt::Key_Delete);
        QCOMPARE(spy.at(1).at(1).toInt(), -1);
    }

    void selectRowAddsToSelection()
    {
        MyTableView view(nullptr, "items");
        view.setModel(makeModel(&view));
        view.sortByColumn(1, Qt::AscendingOrder);
        QSignalSpy spy(&view, &MyTableView::signal_selectionChanged);
        view.selectRow(4);
        view.selectRow(6);
        QList<int> rows;
        for (const QModelIndex& index : view.tableView->selectionModel()->selectedRows())
            rows << view.proxy()->mapToSource(index).row();
        // selectedRows() promises no order, so the rows are sorted before comparing.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, QList<int>({4, 6}));
        QVERIFY(spy.count() >= 2);
        QCOMPARE(spy.first().at(0).toInt(), 4);

        spy.clear();
        // A row of -1 still signals once, passing -1 on, and leaves the two selected rows as they
        // are.
        view.selectRow(-1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), -1);
        QCOMPARE(view.tableView->selectionModel()->selectedRows().size(), 2);
    }

    void doubleClickAndHiddenColumns()
    {
        MyTableView view(nullptr, "items");
        view.setModel(makeModel(&view));
        view.sortByColumn(1, Qt::AscendingOrder);
        QSignalSpy spy(&view, &MyTableView::signal_doubleClicked);
        emit view.tableView->doubleClicked(view.proxy()->index(0, 0));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 9);
        view.hideColumn(2);
        QVERIFY(view.tableView->isColumnHidden(2));
        view.showColumn(2);
        QVERIFY(!view.tableView->isColumnHidden(2));
    }

    // A filter box's keys on a list of ten rows (none: no rows at all).
    void filterBoxKeysMoveCurrentRow_data()
    {
        // "fromAbove" picks the mode for a table without a current row, "usedUp" is the expected
        // return value, and row -1 stands for no current row.
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fromAbove");
        QTest::addColumn<bool>("usedUp");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("down keeps the column") << false << 3 << int(Qt::Key_Down) << false << true << 4;
        QTest::newRow("page down stops at the last row") << false << 8 << int(Qt::Key_PageDown) << true << true << 9;
        QTest::newRow("no current row stays") << false << -1 << int(Qt::Key_Down) << false << true << -1;
        QTest::newRow("down from above: first row") << false << -1 << int(Qt::Key_Down) << true << true << 0;
        // From no row, Down ends on 0 and Page Down on 4, five rows on from -1; Up also enters at
        // row 0.
        QTest::newRow("page down from above") << false << -1 << int(Qt::Key_PageDown) << true << true << 4;
        QTest::newRow("up from above: first row") << false << -1 << int(Qt::Key_Up) << true << true << 0;
        QTest::newRow("no rows") << true << -1 << int(Qt::Key_Down) << true << true << -1;
        QTest::newRow("a letter is the box's") << false << 3 << int(Qt::Key_A) << true << false << 3;
    }

    void filterBoxKeysMoveCurrentRow()
    {
        QFETCH(bool, empty);
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(bool, fromAbove);
        QFETCH(bool, usedUp);
        QFETCH(int, expectedRow);
        QTableView view;
        QStandardItemModel* model = makeModel(&view);
        if (empty)
            model->setRowCount(0);
        view.setModel(model);
        // Starting in column 2 makes a jump to column 0 show up in the last check.
        if (startRow >= 0)
            view.setCurrentIndex(model->index(startRow, 2));
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        const auto mode = fromAbove ? FilterBoxKeys::NoCurrentRow::FromAbove : FilterBoxKeys::NoCurrentRow::Stay;
        QCOMPARE(FilterBoxKeys::moveCurrentRow(&view, &event, mode), usedUp);
        // An invalid index reports row -1, so this line also covers the cases where no row may
        // become current.
        QCOMPARE(view.currentIndex().row(), expectedRow);
        if (expectedRow >= 0)
            QCOMPARE(view.currentIndex().column(), startRow >= 0 ? 2 : 0);
    }

    void headerStatePerViewName()
    {
        {
            MyTableView a(nullptr, "a");
            MyTableView b(nullptr, "b");
            a.setModel(makeModel(&a));
            b.setModel(makeModel(&b));
            QCOMPARE(a.tableView->horizontalHeader()->objectName(), QString("a_header"));
            a.tableView->horizontalHeader()->resizeSection(0, 111);
            b.tableView->horizontalHeader()->resizeSection(0, 222);
            // The header state is saved with a delay, hence the wait of up to two seconds. View a
            // was resized first, so its key is checked without a further wait.
            QTRY_VERIFY_WITH_TIMEOUT(MySettings::instance().contains("UserSetting/b_header"), 2000);
            QVERIFY(MySettings::instance().contains("UserSetting/a_header"));
        }
        // Both views are gone by now. Recreating the settings makes the widths below come from
        // what was stored, and two different widths would reveal views sharing one key.
        MySettings::destroyInstance();
        MySettings::instance();
        MyTableView a(nullptr, "a");
        MyTableView b(nullptr, "b");
        a.setModel(makeModel(&a));
        b.setModel(makeModel(&b));
        QCOMPARE(a.tableView->horizontalHeader()->sectionSize(0), 111);
        QCOMPARE(b.tableView->horizontalHeader()->sectionSize(0), 222);
    }
};

VARNIX_TEST_MAIN(TestTableView)
#include "tst_tableview.moc"
