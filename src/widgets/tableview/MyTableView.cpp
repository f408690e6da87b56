#include "widgets/tableview/MyTableView.h"

#include "app/MySettings.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QFontDatabase>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

MyTableView::MyTableView(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    setFont(fixed);

    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tableView = new QTableView(this);
    tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tableView->horizontalHeader()->setObjectName(name + "_header");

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

    QScrollBar *tableBar = tableView->horizontalScrollBar();
    QScrollBar *headerBar = searchHeader->horizontalScrollBar();
    connect(tableBar, &QScrollBar::valueChanged, headerBar, &QScrollBar::setValue);
    connect(headerBar, &QScrollBar::valueChanged, tableBar, &QScrollBar::setValue);
}

void MyTableView::setModel(QAbstractItemModel *model)
{
    itemModel = model;
    proxyModel->setSourceModel(model);
    proxyModel->setSortRole(Qt::UserRole);

    tableView->installEventFilter(this);
    // Pointer events over the cells arrive at the viewport, not the view.
    tableView->viewport()->installEventFilter(this);

    if (!headerBound) {
        MySettings::instance().bindHeaderView(tableView->horizontalHeader());
        headerBound = true;
    }

    if (QItemSelectionModel *selection = tableView->selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &MyTableView::slot_selectionChangedHandler, Qt::UniqueConnection);
    }
    connect(tableView, &QAbstractItemView::doubleClicked, this, &MyTableView::slot_doubleClickedDispatcher,
            Qt::UniqueConnection);
}

void MyTableView::selectRow(int modelRow)
{
    if (modelRow == -1) {
        emit signal_selectionChanged(-1);
        return;
    }
    if (!itemModel)
        return;
    const QModelIndex viewIndex = proxyModel->mapFromSource(itemModel->index(modelRow, 0));
    if (!viewIndex.isValid()) {
        qDebug() << Q_FUNC_INFO << "row" << modelRow << "is not shown";
        return;
    }
    tableView->selectionModel()->select(viewIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MyTableView::sortByColumn(int column, Qt::SortOrder order)
{
    tableView->sortByColumn(column, order);
}

void MyTableView::setColumnFilter(int column, const QString &text)
{
    proxyModel->setColumnFilter(column, text);
}

void MyTableView::slot_clearFilters()
{
    searchHeader->clearFilters();
}

void MyTableView::hideColumn(int column)
{
    tableView->hideColumn(column);
}

void MyTableView::showColumn(int column)
{
    tableView->showColumn(column);
}

QList<int> MyTableView::selectedSourceRowsSorted() const
{
    QList<int> rows;
    const QItemSelectionModel *selection = tableView->selectionModel();
    if (!selection)
        return rows;
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        const int row = proxyModel->mapToSource(index).row();
        if (row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int MyTableView::sourceRowAt(const QPoint &globalPosition) const
{
    const QPoint local = tableView->viewport()->mapFromGlobal(globalPosition);
    const QModelIndex index = tableView->indexAt(local);
    return index.isValid() ? proxyModel->mapToSource(index).row() : -1;
}

bool MyTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != tableView && watched != tableView->viewport())
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const Qt::KeyboardModifiers modifiers = keyEvent->modifiers();
        // Row navigation and select-all stay with the table; Alt+Up/Down go to the model.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(modifiers & Qt::AltModifier))
            return false;
        if (key == Qt::Key_A && (modifiers & Qt::ControlModifier))
            return false;
        // The current row goes out as a model row like the others: a view
        // position would name another line once the view is sorted or filtered.
        const QModelIndex current = tableView->currentIndex();
        const int currentRow = current.isValid() ? proxyModel->mapToSource(current).row() : -1;
        emit signal_keyEvent(selectedSourceRowsSorted(), currentRow, key, int(modifiers));
        return true;
    }
    case QEvent::ContextMenu: {
        if (!isEnabled())
            return false;
        const QPoint global = static_cast<QContextMenuEvent *>(event)->globalPos();
        const QPoint local = tableView->viewport()->mapFromGlobal(global);
        const int row = sourceRowAt(global);
        const int column = tableView->horizontalHeader()->logicalIndexAt(local.x());
        QList<int> rows = selectedSourceRowsSorted();
        if (!rows.contains(row))
            rows.clear();
        emit signal_contextMenuEvent(rows, column, global);
        return true;
    }
    case QEvent::ToolTip: {
        const QPoint global = static_cast<QHelpEvent *>(event)->globalPos();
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

void MyTableView::slot_selectionChangedHandler(const QItemSelection &selected, const QItemSelection &deselected)
{
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    const QModelIndexList indexes = tableView->selectionModel()->selectedIndexes();
    if (indexes.isEmpty()) {
        emit signal_selectionChanged(-1);
        return;
    }
    emit signal_selectionChanged(proxyModel->mapToSource(indexes.first()).row());
}

void MyTableView::slot_doubleClickedDispatcher(const QModelIndex &index)
{
    emit signal_doubleClicked(proxyModel->mapToSource(index).row());
}
