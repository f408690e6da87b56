/*
 * Binds one SQL model at a time to the filtered table of the base class. setSqlModel drops the
 * links to the previous model, attaches the new one through the proxy and links the table's
 * signals to its slots. Key presses reach the model by way of handleKeyPress, while field changes
 * and row resets come back from it and decide which columns are visible.
 */
#include "widgets/sqlview/MySQLTableView.h"

#include "lib/proxy/MultipleSortFilterProxyModel.h"
#include "widgets/sqlview/AbstractSqlViewModel.h"
#include "widgets/sqlview/BlendSelectionDelegate.h"
#include "widgets/sqlview/FastTooltipProxyStyle.h"
#include "widgets/sqlview/MyTableViewSearchHeader.h"

#include <QDebug>
#include <QKeyEvent>
#include <QTableView>

MySQLTableView::MySQLTableView(QWidget* parent)
    : AbstractFilteredTableView(parent, RowOrder::Selection)
{
    QFont ownFont = font();
    ownFont.setPointSize(9);
    setFont(ownFont);

    // QWidget::setStyle does not take ownership, so the table view is made the style's parent and
    // deletes it.
    auto* style = new FastTooltipProxyStyle();
    style->setParent(tableView);
    tableView->setStyle(style);
    tableView->setItemDelegate(new BlendSelectionDelegate(tableView));
}

void MySQLTableView::setSqlModel(AbstractSqlViewModel* model)
{
    // Only the links made here are cut, so other listeners to these signals stay connected.
    // Without this step, setting the same model twice would deliver each key press to it twice.
    for (const QMetaObject::Connection& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();

    m_sqlModel = model;
    // Must come before applyFieldVisibility, since the view has this model's columns to hide only
    // once the proxy has the model.
    attachSourceModel(model);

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
        // A reset of the rows (every select) forgets hidden header sections: apply the fields again.
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this,
                                      &MySQLTableView::applyFieldVisibility);
        applyFieldVisibility();
    }
}

void MySQLTableView::applyFieldVisibility()
{
    if (!m_sqlModel)
        return;
    for (int column = 0; column < m_sqlModel->columnCount(); ++column)
        slot_descriptorChanged(column);
}

void MySQLTableView::selectRow(int modelRow)
{
    if (modelRow == -1) {
        emit signal_selectionChanged(-1);
        return;
    }
    if (!m_sqlModel)
        return;
    const QModelIndex viewIndex = proxyModel->mapFromSource(m_sqlModel->index(modelRow, 0));
    if (!viewIndex.isValid()) {
        // Out of range or filtered away: nothing in the view to select.
        qDebug() << Q_FUNC_INFO << "row" << modelRow << "is not shown";
        return;
    }
    // The view counts rows as the proxy sorts them: model row 7 shown in third place selects view
    // row 2.
    tableView->selectRow(viewIndex.row());
}

bool MySQLTableView::handleKeyPress(QKeyEvent* event)
{
    const int key = event->key();
    // Row navigation and select-all stay with the table.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_A)
        return false;
    emit signal_keyEvent(selectedSourceRows(), key);
    return true;
}

// The model's column number is used unchanged for the view and the filter boxes, so the proxy must
// keep the model's column numbering.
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
    // A column can be shown and still have width 0, which would leave it invisible; it then gets
    // 100 pixels, and any other width is kept.
    if (tableView->columnWidth(column) == 0)
        tableView->setColumnWidth(column, 100);
}
