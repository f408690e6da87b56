/*
 * Filtered table for any item model, with a fixed-width font and a name under which its header is
 * known. setModel attaches the model and hands the header to the settings; after that, keys the
 * table does not keep leave as signal_keyEvent with model rows and modifiers.
 */
#include "widgets/tableview/MyTableView.h"

#include "app/MySettings.h"
#include "lib/proxy/MultipleSortFilterProxyModel.h"

#include <QDebug>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

MyTableView::MyTableView(QWidget* parent, const QString& name)
    : AbstractFilteredTableView(parent, RowOrder::Ascending)
{
    setObjectName(name);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    setFont(fixed);
    tableView->horizontalHeader()->setObjectName(name + "_header");
}

void MyTableView::setModel(QAbstractItemModel* model)
{
    itemModel = model;
    attachSourceModel(model);
    // Bound once, however often the model changes, and only after a model is attached, so that the
    // header has its sections.
    if (!headerBound) {
        MySettings::instance().bindHeaderView(tableView->horizontalHeader());
        headerBound = true;
    }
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
    // Adds the row to the selection and leaves rows already selected as they are, unlike
    // QTableView::selectRow.
    tableView->selectionModel()->select(viewIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Goes straight to the proxy; the filter box shows this text once the boxes are rebuilt.
void MyTableView::setColumnFilter(int column, const QString& text)
{
    proxyModel->setColumnFilter(column, text);
}

void MyTableView::hideColumn(int column)
{
    tableView->hideColumn(column);
}

void MyTableView::showColumn(int column)
{
    tableView->showColumn(column);
}

bool MyTableView::handleKeyPress(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Row navigation and select-all stay with the table; Alt+Up/Down go to the model.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(modifiers & Qt::AltModifier))
        return false;
    // Ctrl+A selects all, while a plain A goes out as a signal like other keys.
    if (key == Qt::Key_A && (modifiers & Qt::ControlModifier))
        return false;
    // The current row goes out as a model row like the others: a view
    // position would name another line once the view is sorted or filtered.
    const QModelIndex current = tableView->currentIndex();
    // Is -1 when the table has no current cell. The current row need not be among the selected
    // ones.
    const int currentRow = current.isValid() ? proxyModel->mapToSource(current).row() : -1;
    emit signal_keyEvent(selectedSourceRows(), currentRow, key, int(modifiers));
    return true;
}
