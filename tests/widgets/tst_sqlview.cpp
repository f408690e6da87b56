/*
 * Drives a table view with a filter row over a five-row sample model and compares what it shows,
 * selects and reports with the model. A fixture builds the view sorted, waits for the filter row
 * and translates between model rows and screen positions. Because a sorting and filtering proxy
 * sits between model and table, expected values are given as model rows unless a check reads the
 * table itself. Filter changes pass from the boxes to the proxy and only then to the shown rows,
 * so row checks poll while checks of the filter text need not. The last test paints the selection
 * delegate alone, without the fixture.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "SqlViewTestModel.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/numbers/DelayedComboBox.h"
#include "widgets/numbers/DelayedLineEdit.h"
#include "widgets/sqlview/BlendSelectionDelegate.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// A view over the sample rows, sorted by power descending so that view rows
// and model rows differ: view order is model rows 4, 1, 2, 0, 3.
struct Fixture
{
    // Declared before the view so that it is destroyed after it; the view never outlives the model
    // it was given.
    SqlViewTestModel model{SqlViewTestModel::sampleRows()};
    MySQLTableView view;

    Fixture()
    {
        view.resize(600, 300);
        view.setSqlModel(&model);
        view.sortByColumn(SqlViewTestModel::Power, Qt::DescendingOrder);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The filter row is built 100 ms after construction.
        QTRY_COMPARE(view.searchHeader->columnCount(), int(SqlViewTestModel::ColumnCount));
    }

    QTableView* table() const { return view.tableView; }
    QWidget* viewport() const { return view.tableView->viewport(); }

    QList<int> shownModelRows() const
    {
        // Walks the proxy from top to bottom and notes the source row behind each line, so one
        // comparison covers both filtering and sorting. With no filter the result is 4, 1, 2, 0,
        // 3.
        QList<int> rows;
        const auto* proxy = view.proxy();
        for (int r = 0; r < proxy->rowCount(); ++r)
            rows << proxy->mapToSource(proxy->index(r, 0)).row();
        return rows;
    }

    // Centre of the cell showing model row `row`, column `column`, in viewport coordinates.
    QPoint cellCentre(int row, int column) const
    {
        // The model row is mapped to its current view row first, so model row 3 gives the centre
        // of the last line. The row must be shown: a filtered-out row maps to an invalid index,
        // which has an empty rectangle.
        const QModelIndex index = view.proxy()->mapFromSource(model.index(row, column));
        return table()->visualRect(index).center();
    }

    // The cast gives null when the cell holds another kind of widget or none, so callers can use
    // the result to test the cell's type. The Flag column holds a combo box and therefore gives
    // null here.
    DelayedLineEdit* edit(int column) const
    {
        return qobject_cast<DelayedLineEdit*>(view.searchHeader->cellWidget(0, column));
    }
    DelayedComboBox* combo(int column) const
    {
        return qobject_cast<DelayedComboBox*>(view.searchHeader->cellWidget(0, column));
    }

    // Replaces the selection with whole rows, given as model rows. Rows are added one by one with
    // Select, which keeps the earlier ones, and the current index stays where it was, which keys()
    // relies on.
    void selectModelRows(const QList<int>& rows) const
    {
        table()->clearSelection();
        for (int row : rows) {
            const QModelIndex index = view.proxy()->mapFromSource(model.index(row, 0));
            table()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    void rightClick(const QPoint& viewportPos) const
    {
        // The event carries both positions: the viewport one to find the cell, the global one
        // because the view's signal reports it. sendEvent delivers at once, so the signals can be
        // checked as soon as this returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, viewportPos, viewport()->mapToGlobal(viewportPos));
        QApplication::sendEvent(viewport(), &event);
    }
};

} // namespace

class TestSqlView : public QObject
{
    Q_OBJECT

private slots:
    void filterRowCells();
    void typingFiltersAfterDelay();
    void flagColumnChoice();
    void clearFiltersAtOnce();
    void rebuildShowsFiltersInForce();
    void keys_data();
    void keys();
    void contextMenu_data();
    void contextMenu();
    void tooltipAndLeave();
    void selectRowMapsThroughProxy();
    void selectionAndDoubleClickReportModelRows();
    void descriptorChangesHideAndShow();
    void filterBoxesFollowColumns();
    void scrollBarsTied();
    void blendedSelectionKeepsBackground();
};

// Each column has one filter cell whose tag holds the model column. Flag offers an empty choice
// and two symbols; the other columns get a line edit with the column's header text as its tooltip.
void TestSqlView::filterRowCells()
{
    Fixture f;
    const auto* header = f.view.searchHeader;
    QCOMPARE(header->rowCount(), 1);
    QCOMPARE(header->height(), 25);
    for (int c = 0; c < SqlViewTestModel::ColumnCount; ++c) {
        if (c == SqlViewTestModel::Flag) {
            DelayedComboBox* box = f.combo(c);
            QVERIFY(box);
            QCOMPARE(box->tag, c);
            QCOMPARE(box->count(), 3);
            QCOMPARE(box->itemText(0), QString());
            QCOMPARE(box->itemText(1), QString("⚑"));
            QCOMPARE(box->itemText(2), QString("⚐"));
        } else {
            DelayedLineEdit* edit = f.edit(c);
            QVERIFY(edit);
            QCOMPARE(edit->tag, c);
            QCOMPARE(edit->toolTip(), f.model.headerData(c, Qt::Horizontal).toString());
        }
    }
    // Asked of the table's own style, since the short wake-up delay is expected for this table and
    // not for the whole application.
    QCOMPARE(f.table()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 50);
    QVERIFY(qobject_cast<BlendSelectionDelegate*>(f.table()->itemDelegate()));
    QVERIFY(f.table()->verticalHeader()->isHidden());
    QCOMPARE(f.view.font().pointSize(), 9);
}

void TestSqlView::typingFiltersAfterDelay()
{
    Fixture f;
    QElapsedTimer clock;
    clock.start();
    f.edit(SqlViewTestModel::Name)->setText("golf");
    // Both this wait and the 270 ms bound lie below the 300 ms typing delay, so all five rows must
    // still be there.
    QTest::qWait(150);
    VARNIX_COMPARE_BEFORE(clock, 270, f.shownModelRows().size(), 5);
    QTRY_COMPARE(f.shownModelRows(), (QList<int>{4, 0}));
    // The clock was started before the text was set, so a filter that came through early would
    // show as less than 300 ms.
    QVERIFY(clock.elapsed() >= 300);

    // Numeric comparison on a second column narrows further.
    f.edit(SqlViewTestModel::Power)->setText("<100");
    // Both filters must hold together. Row 3 has the lowest power and so passes "<100" as well,
    // but it is not among the "golf" rows 4 and 0; row 4 is dropped by the power limit.
    QTRY_COMPARE(f.shownModelRows(), QList<int>{0});
}

// Choices and clears reach the proxy at once, before any event is delivered:
// no 300 ms typing delay stands between them and their filter. The rows follow
// in the proxy's 1 ms pass.
void TestSqlView::flagColumnChoice()
{
    Fixture f;
    DelayedComboBox* box = f.combo(SqlViewTestModel::Flag);
    box->setCurrentIndex(2); // "⚐": no delay for a choice
    // Read before the event loop runs again, so a filter still waiting for a timer would show up
    // as an empty string.
    const QString unflagged = f.view.proxy()->columnFilter(SqlViewTestModel::Flag);
    QVERIFY(!unflagged.isEmpty());
    // The two choices split the sample: 4, 1, 3 here and 2, 0 below. Each part keeps the power
    // order of the full list 4, 1, 2, 0, 3.
    QTRY_COMPARE(f.shownModelRows(), (QList<int>{4, 1, 3}));
    box->setCurrentIndex(1);
    const QString flagged = f.view.proxy()->columnFilter(SqlViewTestModel::Flag);
    QVERIFY(!flagged.isEmpty() && flagged != unflagged);
    QTRY_COMPARE(f.shownModelRows(), (QList<int>{2, 0}));
    // Index 0 is the empty entry, which has to remove the filter and not search for empty values.
    box->setCurrentIndex(0);
    QCOMPARE(f.view.proxy()->columnFilter(SqlViewTestModel::Flag), QString());
    QTRY_COMPARE(f.shownModelRows().size(), 5);
}

void TestSqlView::clearFiltersAtOnce()
{
    Fixture f;
    f.edit(SqlViewTestModel::Name)->setText("golf");
    f.combo(SqlViewTestModel::Flag)->setCurrentIndex(1);
    // "golf" leaves rows 4 and 0, the flag choice leaves 2 and 0, and only row 0 is in both.
    // Waiting for this result makes sure the typed filter is in force before it is cleared.
    QTRY_COMPARE(f.shownModelRows(), QList<int>{0});

    f.view.slot_clearFilters();
    QCOMPARE(f.view.proxy()->columnFilter(SqlViewTestModel::Name), QString());
    QCOMPARE(f.view.proxy()->columnFilter(SqlViewTestModel::Flag), QString());
    QTRY_COMPARE(f.shownModelRows().size(), 5);
    // The boxes must be emptied along with the proxy's filters, or the row would show filters that
    // no longer apply.
    QCOMPARE(f.edit(SqlViewTestModel::Name)->text(), QString());
    QCOMPARE(f.combo(SqlViewTestModel::Flag)->currentIndex(), 0);
}

void TestSqlView::rebuildShowsFiltersInForce()
{
    Fixture f;
    f.edit(SqlViewTestModel::Name)->setText("golf");
    f.combo(SqlViewTestModel::Flag)->setCurrentIndex(2);
    // Row 4 is the only one in both the "golf" rows 4, 0 and the unflagged rows 4, 1, 3.
    QTRY_COMPARE(f.shownModelRows(), QList<int>{4});

    // Announces new header data for all columns, which makes the view build its filter boxes anew.
    emit f.model.headerDataChanged(Qt::Horizontal, 0, SqlViewTestModel::ColumnCount - 1);
    // The boxes are looked up again on every try because a rebuild may replace them. The null test
    // lets the polling go on while the cell has no line edit.
    QTRY_VERIFY(f.edit(SqlViewTestModel::Name) && f.edit(SqlViewTestModel::Name)->text() == "golf");
    QCOMPARE(f.combo(SqlViewTestModel::Flag)->currentText(), QString("⚐"));
    // Longer than the 300 ms typing delay, so a filter change started by refilling the boxes would
    // have taken effect before the rows are compared again.
    QTest::qWait(400);
    QCOMPARE(f.shownModelRows(), QList<int>{4});

    // The rebuilt boxes still filter.
    f.view.slot_clearFilters();
    QCOMPARE(f.view.proxy()->columnFilter(SqlViewTestModel::Name), QString());
    QCOMPARE(f.view.proxy()->columnFilter(SqlViewTestModel::Flag), QString());
    QTRY_COMPARE(f.shownModelRows().size(), 5);
}

// A false in the last column marks keys that the table handles itself and the view must not
// report. A true marks keys that are reported, and then the table must not act on them.
void TestSqlView::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("reported");

    QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << false;
    QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
    QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << true;
    QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier) << true;
}

void TestSqlView::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, reported);

    Fixture f;
    f.table()->setFocus();
    // View row 1 leaves room both ways: Up must end on 0 and Down on 2. This comes before the
    // selection is made, because setting the current index changes the selection as well and would
    // replace the two chosen rows.
    f.table()->setCurrentIndex(f.view.proxy()->index(1, 0));
    // View rows 3 and 0.
    f.selectModelRows({0, 4});
    QSignalSpy spy(&f.view, &MySQLTableView::signal_keyEvent);

    QTest::keyClick(f.table(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A modifier pressed first is a key of its own and is reported too.
    for (int i = spy.count() - 1; i >= 0; --i) {
        // The loop runs backwards so that removing an entry does not shift those still to be
        // looked at.
        if (spy.at(i).at(1).toInt() == Qt::Key_Control)
            spy.removeAt(i);
    }
    if (!reported) {
        QCOMPARE(spy.count(), 0);
        // Ctrl+A is judged by the selection, which must grow from two rows to all five; the arrow
        // keys are judged by the current row.
        if (key == Qt::Key_A)
            QCOMPARE(f.table()->selectionModel()->selectedRows().size(), 5);
        else
            QCOMPARE(f.table()->currentIndex().row(), key == Qt::Key_Up ? 0 : 2);
        return;
    }
    QCOMPARE(spy.count(), 1);
    // The order of the reported rows is not part of the check, so they are sorted before
    // comparing.
    QList<int> rows = spy.at(0).at(0).value<QList<int>>();
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<int>{0, 4}));
    QCOMPARE(spy.at(0).at(1).toInt(), key);
    // The model is told about the key as well, once, in addition to the signal.
    QCOMPARE(f.model.keyCalls.size(), 1);
    // Consumed: the table did not move.
    QCOMPARE(f.table()->currentIndex().row(), 1);
}

// The row list is filled only when the click lands on a selected row, and then it holds the whole
// selection. A click elsewhere gives an empty list, even while other rows are selected, but the
// signal still comes with its column.
void TestSqlView::contextMenu_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("clickRow"); // model row, -1 below the last row
    QTest::addColumn<int>("clickColumn");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("on a selected row") << QList<int>{3, 1, 0} << 1 << 1 << QList<int>{0, 1, 3};
    QTest::newRow("on an unselected row") << QList<int>{3, 1} << 2 << 2 << QList<int>{};
    QTest::newRow("below the last row") << QList<int>{3, 1} << -1 << 1 << QList<int>{};
    QTest::newRow("nothing selected") << QList<int>{} << 4 << 0 << QList<int>{};
}

void TestSqlView::contextMenu()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, clickRow);
    QFETCH(int, clickColumn);
    QFETCH(QList<int>, rows);

    Fixture f;
    f.selectModelRows(selected);
    QPoint pos;
    if (clickRow >= 0) {
        pos = f.cellCentre(clickRow, clickColumn);
    } else {
        pos = f.cellCentre(3, clickColumn); // last view row
        // Two row heights below the centre of the last row lies past the end of the rows; the
        // check that follows confirms that no cell is there.
        pos.ry() += f.table()->rowHeight(0) * 2;
        QVERIFY(!f.table()->indexAt(pos).isValid());
    }
    QSignalSpy spy(&f.view, &MySQLTableView::signal_contextMenuEvent);
    f.rightClick(pos);
    QCOMPARE(spy.count(), 1);
    // Model rows, each once (the selection lists every cell of a row).
    QList<int> reported = spy.at(0).at(0).value<QList<int>>();
    std::sort(reported.begin(), reported.end());
    QCOMPARE(reported, rows);
    // Below the last row there is no index to ask, yet the column is still expected, so it must
    // follow from the horizontal position alone.
    QCOMPARE(spy.at(0).at(1).toInt(), clickColumn);
    QCOMPARE(spy.at(0).at(2).toPoint(), f.viewport()->mapToGlobal(pos));
    QCOMPARE(f.model.contextMenuCalls.size(), 1);
    QCOMPARE(f.model.contextMenuCalls.at(0).rows.size(), rows.size());
}

void TestSqlView::tooltipAndLeave()
{
    Fixture f;
    QSignalSpy tips(&f.view, &MySQLTableView::signal_tooltipEvent);
    const QPoint onRow = f.cellCentre(2, 1);
    QHelpEvent help(QEvent::ToolTip, onRow, f.viewport()->mapToGlobal(onRow));
    // sendEvent returns the receiver's answer, so this also requires the tooltip event to be
    // reported as handled.
    QVERIFY(QApplication::sendEvent(f.viewport(), &help));
    QPoint below = f.cellCentre(3, 1);
    // Past the last row, where the signal must still come but with row -1.
    below.ry() += 3 * f.table()->rowHeight(0);
    QHelpEvent helpBelow(QEvent::ToolTip, below, f.viewport()->mapToGlobal(below));
    QApplication::sendEvent(f.viewport(), &helpBelow);
    QCOMPARE(tips.count(), 2);
    QCOMPARE(tips.at(0).at(0).toInt(), 2);
    QCOMPARE(tips.at(0).at(1).toPoint(), f.viewport()->mapToGlobal(onRow));
    QCOMPARE(tips.at(1).at(0).toInt(), -1);
    QCOMPARE(f.model.tooltipCalls.size(), 2);

    QSignalSpy leaves(&f.view, &MySQLTableView::signal_mouseLeaveEvent);
    QEvent leave(QEvent::Leave);
    // Leave is sent to the viewport, the widget under the mouse, and must reach both the view's
    // signal and the model.
    QApplication::sendEvent(f.viewport(), &leave);
    QCOMPARE(leaves.count(), 1);
    QCOMPARE(f.model.mouseLeaveCalls, 1);
}

void TestSqlView::selectRowMapsThroughProxy()
{
    Fixture f;
    QSignalSpy spy(&f.view, &MySQLTableView::signal_selectionChanged);
    f.view.selectRow(3); // lowest power: last view row
    QCOMPARE(f.table()->selectionModel()->selectedRows().size(), 1);
    // The argument is a model row while the table counts view rows: model row 3 sits on view row
    // 4.
    QCOMPARE(f.table()->selectionModel()->selectedRows().first().row(), 4);
    QVERIFY(!spy.isEmpty());
    // Only the last signal is compared, because changing a selection may report more than once.
    QCOMPARE(spy.last().at(0).toInt(), 3);

    f.view.selectRow(0);
    QCOMPARE(f.table()->selectionModel()->selectedRows().size(), 1); // replaced
    QCOMPARE(spy.last().at(0).toInt(), 0);

    // Emptied so that exactly one report can be required for -1. That call reports "no row" but
    // does not touch the selection.
    spy.clear();
    f.view.selectRow(-1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), -1);
    QCOMPARE(f.table()->selectionModel()->selectedRows().size(), 1); // left unchanged

    // A row filtered out of the view is not selected.
    f.edit(SqlViewTestModel::Name)->setText("astra");
    QTRY_COMPARE(f.shownModelRows(), QList<int>{2});
    f.view.selectRow(4);
    // Row 4 is filtered out by "astra". Either an empty selection or one on another row is
    // accepted; it only must not be row 4.
    QVERIFY(f.table()->selectionModel()->selectedRows().isEmpty()
            || f.view.proxy()->mapToSource(f.table()->selectionModel()->selectedRows().first()).row() != 4);
}

void TestSqlView::selectionAndDoubleClickReportModelRows()
{
    Fixture f;
    QSignalSpy selection(&f.view, &MySQLTableView::signal_selectionChanged);
    QSignalSpy doubles(&f.view, &MySQLTableView::signal_doubleClicked);
    const QPoint pos = f.cellCentre(1, 1);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(!selection.isEmpty());
    QCOMPARE(selection.last().at(0).toInt(), 1);
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(doubles.at(0).at(0).toInt(), 1);

    // Drops the reports of the clicks, so the -1 for an empty selection can only come from
    // clearing it.
    selection.clear();
    f.table()->clearSelection();
    QVERIFY(!selection.isEmpty());
    QCOMPARE(selection.last().at(0).toInt(), -1);
}

void TestSqlView::descriptorChangesHideAndShow()
{
    Fixture f;
    QTableView* table = f.table();
    // Not applied until the model announces a change.
    f.model.setHiddenInTable(SqlViewTestModel::Id, true);
    // Checked without waiting: the column has to be hidden in both the table and the filter row by
    // the time the setter returns.
    QVERIFY(table->isColumnHidden(SqlViewTestModel::Id));
    QVERIFY(f.view.searchHeader->isColumnHidden(SqlViewTestModel::Id));
    f.model.setHiddenInTable(SqlViewTestModel::Id, false);
    QVERIFY(!table->isColumnHidden(SqlViewTestModel::Id));
    QVERIFY(!f.view.searchHeader->isColumnHidden(SqlViewTestModel::Id));

    // Internal fields stay hidden whatever hiddenInTable says.
    f.model.setInternal(SqlViewTestModel::Id, true);
    QVERIFY(table->isColumnHidden(SqlViewTestModel::Id));

    // A column that comes back with width 0 gets 100 pixels; one with a width keeps it.
    table->setColumnWidth(SqlViewTestModel::Name, 0);
    f.model.setHiddenInTable(SqlViewTestModel::Name, false);
    QCOMPARE(table->columnWidth(SqlViewTestModel::Name), 100);
    table->setColumnWidth(SqlViewTestModel::Power, 77);
    f.model.setHiddenInTable(SqlViewTestModel::Power, true);
    f.model.setHiddenInTable(SqlViewTestModel::Power, false);
    QCOMPARE(table->columnWidth(SqlViewTestModel::Power), 77);
    // The filter box must come back with its column at the same 77 pixels, or the two rows would
    // no longer line up.
    QCOMPARE(f.view.searchHeader->columnWidth(SqlViewTestModel::Power), 77);
}

void TestSqlView::filterBoxesFollowColumns()
{
    Fixture f;
    QHeaderView* tableHeader = f.table()->horizontalHeader();
    QHeaderView* boxes = f.view.searchHeader->horizontalHeader();
    tableHeader->resizeSection(SqlViewTestModel::Name, 143);
    QCOMPARE(f.view.searchHeader->columnWidth(SqlViewTestModel::Name), 143);

    // moveSection takes visual positions, so the logical Flag column is converted first. The loop
    // then compares the place of each logical column in both headers.
    tableHeader->moveSection(tableHeader->visualIndex(SqlViewTestModel::Flag), 0);
    for (int c = 0; c < SqlViewTestModel::ColumnCount; ++c)
        QCOMPARE(boxes->visualIndex(c), tableHeader->visualIndex(c));

    // A rebuild (as after restoring a header state) copies order and widths.
    tableHeader->moveSection(tableHeader->visualIndex(SqlViewTestModel::Id), 3);
    // While signals are blocked the filter row hears nothing of the new width and order, so the
    // two headers differ on purpose. Only the explicit call below can bring them together again.
    tableHeader->blockSignals(true);
    tableHeader->resizeSection(SqlViewTestModel::Power, 61);
    tableHeader->moveSection(0, 2);
    tableHeader->blockSignals(false);
    f.view.searchHeader->slot_headerStructureChanged();
    for (int c = 0; c < SqlViewTestModel::ColumnCount; ++c) {
        QCOMPARE(boxes->visualIndex(c), tableHeader->visualIndex(c));
        QCOMPARE(f.view.searchHeader->columnWidth(c), tableHeader->sectionSize(c));
    }
}

void TestSqlView::scrollBarsTied()
{
    Fixture f;
    // Four such columns already need 1600 pixels in a view 600 wide, so there is plenty to scroll.
    for (int c = 0; c < SqlViewTestModel::ColumnCount; ++c)
        f.table()->setColumnWidth(c, 400);
    QScrollBar* tableBar = f.table()->horizontalScrollBar();
    QScrollBar* boxBar = f.view.searchHeader->horizontalScrollBar();
    // Both ranges must exceed the values set below, since a scroll bar clamps its value to its
    // range and 250 would otherwise come out smaller.
    QTRY_VERIFY(tableBar->maximum() > 300);
    QVERIFY(boxBar->maximum() > 300);
    tableBar->setValue(250);
    QCOMPARE(boxBar->value(), 250);
    // A different value in the other direction, so the match cannot be left over from the first
    // step. The bars do not keep triggering each other, because setting a value a scroll bar
    // already has emits nothing.
    boxBar->setValue(120);
    QCOMPARE(tableBar->value(), 120);
}

void TestSqlView::blendedSelectionKeepsBackground()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QBrush(Qt::red), Qt::BackgroundRole);
    BlendSelectionDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 40, 20);
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    // Without a colour group this sets the highlight for all groups, so it does not matter that
    // the state above lacks State_Active.
    option.palette.setColor(QPalette::Highlight, QColor(0, 0, 255));

    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    const QColor pixel = image.pixelColor(5, 5);
    // Red under a blue layer at alpha 40 of 255, not the opaque highlight.
    QVERIFY2(qAbs(pixel.red() - 215) <= 2, qPrintable(pixel.name()));
    QVERIFY2(qAbs(pixel.blue() - 40) <= 2, qPrintable(pixel.name()));
    QCOMPARE(pixel.green(), 0);
}

VARNIX_TEST_MAIN(TestSqlView)
#include "tst_sqlview.moc"
