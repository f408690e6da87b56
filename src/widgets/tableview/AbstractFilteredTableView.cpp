/*
 * Stacks the filter boxes over a table view and puts a sort and filter proxy between that view and
 * the source model. attachSourceModel installs this object as event filter on the view and its
 * viewport, and eventFilter turns what arrives there into signals. Every row that leaves through a
 * signal is first mapped from the proxy to the source model, so receivers need not know how the
 * view is sorted or filtered. Subclasses supply the model and decide on key presses.
 */
#include "widgets/tableview/AbstractFilteredTableView.h"

#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

AbstractFilteredTableView::AbstractFilteredTableView(QWidget* parent, RowOrder rowOrder)
    : QWidget(parent)
    , rowOrder(rowOrder)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tableView = new QTableView(this);
    tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Always on here and on the filter boxes, so both lose the same width to the bar and their
    // columns scroll over the same range.
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSortingEnabled(true);
    tableView->verticalHeader()->hide();

    proxyModel = new MultipleSortFilterProxyModel(this);
    tableView->setModel(proxyModel);

    searchHeader = new MyTableViewSearchHeader(tableView, proxyModel);
    searchHeader->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    searchHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    layout->addWidget(searchHeader);
    layout->addWidget(tableView);

    QScrollBar* tableBar = tableView->horizontalScrollBar();
    QScrollBar* headerBar = searchHeader->horizontalScrollBar();
    // The two bars drive each other without looping, because QScrollBar emits valueChanged only
    // when the value really changes.
    connect(tableBar, &QScrollBar::valueChanged, headerBar, &QScrollBar::setValue);
    connect(headerBar, &QScrollBar::valueChanged, tableBar, &QScrollBar::setValue);
}

void AbstractFilteredTableView::attachSourceModel(QAbstractItemModel* model)
{
    proxyModel->setSourceModel(model);
    // Sorting compares the UserRole data, so source models must supply sortable values there: the
    // numbers 9 and 10 sort in that order, while as text "10" would come before "9".
    proxyModel->setSortRole(Qt::UserRole);

    // May run again for another model: Qt keeps a filter object only once per watched object, and
    // the unique connections below keep each signal from arriving twice.
    tableView->installEventFilter(this);
    // Pointer events over the cells arrive at the viewport, not the view.
    tableView->viewport()->installEventFilter(this);

    // The selection model is replaced whenever the view's model is (re)set;
    // connect once to the current one.
    if (QItemSelectionModel* selection = tableView->selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &AbstractFilteredTableView::slot_selectionChangedHandler, Qt::UniqueConnection);
    }
    connect(tableView, &QAbstractItemView::doubleClicked, this,
            &AbstractFilteredTableView::slot_doubleClickedDispatcher, Qt::UniqueConnection);
}

void AbstractFilteredTableView::sortByColumn(int column, Qt::SortOrder order)
{
    tableView->sortByColumn(column, order);
}

void AbstractFilteredTableView::slot_clearFilters()
{
    searchHeader->clearFilters();
}

// Without a selection the list is empty.
QList<int> AbstractFilteredTableView::selectedSourceRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = tableView->selectionModel();
    if (!selection)
        return rows;
    // The selection lists cells, not rows, so a selected row turns up once per selected column.
    // Cells giving source rows 7, 7, 2, 2 become 7, 2 in selection order and 2, 7 in ascending
    // order.
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex& index : indexes) {
        const int row = proxyModel->mapToSource(index).row();
        if (row >= 0)
            rows.append(row);
    }
    if (rowOrder == RowOrder::Ascending) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    } else {
        QList<int> unique;
        for (int row : std::as_const(rows))
            if (!unique.contains(row))
                unique.append(row);
        rows = unique;
    }
    return rows;
}

// indexAt expects viewport coordinates, hence the mapping. The result is -1 where there is no
// cell, for example below the last row.
int AbstractFilteredTableView::sourceRowAt(const QPoint& globalPosition) const
{
    const QPoint local = tableView->viewport()->mapFromGlobal(globalPosition);
    const QModelIndex index = tableView->indexAt(local);
    return index.isValid() ? proxyModel->mapToSource(index).row() : -1;
}

// Returning true keeps the event from the table, false lets the table handle it as usual.
bool AbstractFilteredTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tableView && watched != tableView->viewport())
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu: {
        if (!isEnabled())
            return false;
        const QPoint global = static_cast<QContextMenuEvent*>(event)->globalPos();
        const QPoint local = tableView->viewport()->mapFromGlobal(global);
        const int row = sourceRowAt(global);
        // The vertical header is hidden, so an x position in the viewport is also one in the
        // horizontal header. The result is the logical column, or -1 to the right of the last one.
        const int column = tableView->horizontalHeader()->logicalIndexAt(local.x());
        // A click on empty space has row -1, which selectedSourceRows never contains, so it too
        // sends an empty list.
        QList<int> rows = selectedSourceRows();
        // Outside the selection the model gets no rows and decides what to offer.
        if (!rows.contains(row))
            rows.clear();
        emit signal_contextMenuEvent(rows, column, global);
        return true;
    }
    case QEvent::ToolTip: {
        const QPoint global = static_cast<QHelpEvent*>(event)->globalPos();
        // Sent with row -1 as well when the pointer is over no cell.
        emit signal_tooltipEvent(sourceRowAt(global), global);
        return true;
    }
    case QEvent::Leave:
        // Leaving the cells; the view's own leave follows the viewport's.
        if (watched != tableView->viewport())
            return false;
        emit signal_mouseLeaveEvent();
        return true;
    default:
        return false;
    }
}

void AbstractFilteredTableView::slot_selectionChangedHandler(const QItemSelection& selected,
                                                             const QItemSelection& deselected)
{
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    const QModelIndexList indexes = tableView->selectionModel()->selectedIndexes();
    if (indexes.isEmpty()) {
        emit signal_selectionChanged(-1);
        return;
    }
    // With several rows selected, only the row of the first listed cell is reported;
    // selectedSourceRows gives them all.
    emit signal_selectionChanged(proxyModel->mapToSource(indexes.first()).row());
}

void AbstractFilteredTableView::slot_doubleClickedDispatcher(const QModelIndex& index)
{
    emit signal_doubleClicked(proxyModel->mapToSource(index).row());
}
