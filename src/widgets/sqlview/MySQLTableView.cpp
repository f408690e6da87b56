#include "widgets/sqlview/MySQLTableView.h"

#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/sqlview/AbstractSqlViewModel.h"
#include "widgets/sqlview/BlendSelectionDelegate.h"
#include "widgets/sqlview/FastTooltipProxyStyle.h"
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

MySQLTableView::MySQLTableView(QWidget* parent)
    : QWidget(parent)
{
    QFont ownFont = font();
    ownFont.setPointSize(9);
    setFont(ownFont);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    tableView = new QTableView(this);
    tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* style = new FastTooltipProxyStyle();
    style->setParent(tableView);
    tableView->setStyle(style);
    tableView->setItemDelegate(new BlendSelectionDelegate(tableView));

    m_proxyModel = new MultipleSortFilterProxyModel(this);
    tableView->setModel(m_proxyModel);

    searchHeader = new MyTableViewSearchHeader(tableView, m_proxyModel);
    searchHeader->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    searchHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_layout->addWidget(searchHeader);
    m_layout->addWidget(tableView);

    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSortingEnabled(true);
    tableView->verticalHeader()->hide();

    QScrollBar* tableBar = tableView->horizontalScrollBar();
    QScrollBar* headerBar = searchHeader->horizontalScrollBar();
    connect(tableBar, &QScrollBar::valueChanged, headerBar, &QScrollBar::setValue);
    connect(headerBar, &QScrollBar::valueChanged, tableBar, &QScrollBar::setValue);
}

void MySQLTableView::setSqlModel(AbstractSqlViewModel* model)
{
    for (const QMetaObject::Connection& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();

    m_sqlModel = model;
    m_proxyModel->setSourceModel(model);
    m_proxyModel->setSortRole(Qt::UserRole);

    tableView->installEventFilter(this);
    // Pointer events over the cells arrive at the viewport, not the view.
    tableView->viewport()->installEventFilter(this);

    if (model) {
        m_modelConnections << connect(this, &MySQLTableView::signal_keyEvent, model,
                                      &AbstractSqlViewModel::slot_keyEvent);
        m_modelConnections << connect(this, &MySQLTableView::signal_contextMenuEvent, model,
                                      &AbstractSqlViewModel::slot_contextMenuEvent);
        m_modelConnections << connect(this, &MySQLTableView::signal_tooltipEvent, model,
                                      &AbstractSqlViewModel::slot_tooltipEvent);
        m_modelConnections << connect(this, &MySQLTableView::signal_mouseLeaveEvent, model,
                                      &AbstractSqlViewModel::slot_mouseLeaveEvent);
        m_modelConnections << connect(model, &AbstractSqlViewModel::signal_descriptorChanged, this,
                                      &MySQLTableView::slot_descriptorChanged);
    }
    // The selection model is replaced whenever the view's model is (re)set;
    // connect once to the current one.
    if (QItemSelectionModel* selection = tableView->selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &MySQLTableView::slot_selectionChangedHandler, Qt::UniqueConnection);
    }
    connect(tableView, &QAbstractItemView::doubleClicked, this, &MySQLTableView::slot_doubleClickedDispatcher,
            Qt::UniqueConnection);
}

void MySQLTableView::selectRow(int modelRow)
{
    if (modelRow == -1) {
        emit signal_selectionChanged(-1);
        return;
    }
    if (!m_sqlModel)
        return;
    const QModelIndex viewIndex = m_proxyModel->mapFromSource(m_sqlModel->index(modelRow, 0));
    if (!viewIndex.isValid()) {
        // Out of range or filtered away: nothing in the view to select.
        qDebug() << Q_FUNC_INFO << "row" << modelRow << "is not shown";
        return;
    }
    tableView->selectRow(viewIndex.row());
}

void MySQLTableView::sortByColumn(int column, Qt::SortOrder order)
{
    tableView->sortByColumn(column, order);
}

void MySQLTableView::slot_clearFilters()
{
    searchHeader->clearFilters();
}

QList<int> MySQLTableView::selectedSourceRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = tableView->selectionModel();
    if (!selection)
        return rows;
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex& index : indexes) {
        const int row = m_proxyModel->mapToSource(index).row();
        if (row >= 0 && !rows.contains(row))
            rows.append(row);
    }
    return rows;
}

int MySQLTableView::sourceRowAt(const QPoint& globalPosition) const
{
    const QPoint local = tableView->viewport()->mapFromGlobal(globalPosition);
    const QModelIndex index = tableView->indexAt(local);
    return index.isValid() ? m_proxyModel->mapToSource(index).row() : -1;
}

bool MySQLTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tableView && watched != tableView->viewport())
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Row navigation and select-all stay with the table.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_A)
            return false;
        emit signal_keyEvent(selectedSourceRows(), key);
        return true;
    }
    case QEvent::ContextMenu: {
        if (!isEnabled())
            return false;
        const QPoint global = static_cast<QContextMenuEvent*>(event)->globalPos();
        const QPoint local = tableView->viewport()->mapFromGlobal(global);
        const int row = sourceRowAt(global);
        const int column = tableView->horizontalHeader()->logicalIndexAt(local.x());
        QList<int> rows = selectedSourceRows();
        // Outside the selection the model gets no rows and decides what to offer.
        if (!rows.contains(row))
            rows.clear();
        emit signal_contextMenuEvent(rows, column, global);
        return true;
    }
    case QEvent::ToolTip: {
        const QPoint global = static_cast<QHelpEvent*>(event)->globalPos();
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

void MySQLTableView::slot_selectionChangedHandler(const QItemSelection& selected, const QItemSelection& deselected)
{
    Q_UNUSED(selected)
    Q_UNUSED(deselected)
    const QModelIndexList indexes = tableView->selectionModel()->selectedIndexes();
    if (indexes.isEmpty()) {
        emit signal_selectionChanged(-1);
        return;
    }
    emit signal_selectionChanged(m_proxyModel->mapToSource(indexes.first()).row());
}

void MySQLTableView::slot_doubleClickedDispatcher(const QModelIndex& index)
{
    emit signal_doubleClicked(m_proxyModel->mapToSource(index).row());
}

void MySQLTableView::slot_descriptorChanged(int column)
{
    if (!m_sqlModel)
        return;
    if (m_sqlModel->isFieldHiddenInTable(column) || m_sqlModel->isFieldInternal(column)) {
        tableView->hideColumn(column);
        searchHeader->setColumnHidden(column, true);
        return;
    }
    tableView->showColumn(column);
    searchHeader->setColumnHidden(column, false);
    if (tableView->columnWidth(column) == 0)
        tableView->setColumnWidth(column, 100);
}
