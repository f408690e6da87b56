/*
 * Translates between table rows and the rows a view shows, and carries out the small steps that
 * undo, delete and menu code share. Row numbers here belong either to the table or to the
 * selection model's own model; shownRow and tableRow convert between the two through proxyOf, and
 * the numbers are equal when no proxy lies between. No state is kept, so each call works from its
 * arguments alone.
 */
#include "tables/ItemTableSteps.h"

#include <QAction>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QUndoStack>
#include <algorithm>

QSortFilterProxyModel* ItemTableSteps::proxyOf(const QItemSelectionModel* selectionModel,
                                               const QAbstractItemModel* table)
{
    if (!selectionModel)
        return nullptr;
    // The constness goes only because a non-const proxy is returned. A proxy over some other table
    // counts as no proxy.
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(const_cast<QAbstractItemModel*>(selectionModel->model()));
    return proxy && proxy->sourceModel() == table ? proxy : nullptr;
}

QList<int> ItemTableSteps::selectedRows(const QItemSelectionModel* selectionModel)
{
    QList<int> rows;
    if (!selectionModel)
        return rows;
    // One row can appear in several ranges, for example when single cells of it were selected one
    // by one, so repeats are dropped.
    const QItemSelection selection = selectionModel->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!rows.contains(row))
                rows.append(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ItemTableSteps::selectRows(QItemSelectionModel* selectionModel, const QList<int>& rows)
{
    if (!selectionModel || !selectionModel->model())
        return;
    const QAbstractItemModel* model = selectionModel->model();
    const int lastColumn = std::max(0, model->columnCount() - 1);
    QItemSelection selection;
    // Saved rows the model no longer has are skipped. If none is left, the call below still clears
    // the old selection.
    for (int row : rows)
        if (row >= 0 && row < model->rowCount())
            selection.select(model->index(row, 0), model->index(row, lastColumn));
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ItemTableSteps::shownRow(const QItemSelectionModel* selectionModel, const QAbstractItemModel* table, int row)
{
    const QSortFilterProxyModel* proxy = proxyOf(selectionModel, table);
    // A row the proxy filters out maps to an invalid index and so gives -1.
    return proxy && row >= 0 ? proxy->mapFromSource(table->index(row, 0)).row() : row;
}

int ItemTableSteps::tableRow(const QItemSelectionModel* selectionModel, const QAbstractItemModel* table,
                             const QModelIndex& index)
{
    if (!index.isValid())
        return -1;
    if (index.model() == table)
        return index.row();
    const QSortFilterProxyModel* proxy = proxyOf(selectionModel, table);
    return proxy && index.model() == proxy ? proxy->mapToSource(index).row() : -1;
}

void ItemTableSteps::selectRowAfterDelete(QItemSelectionModel* selectionModel, int row)
{
    if (!selectionModel || !selectionModel->model())
        return;
    const QAbstractItemModel* shown = selectionModel->model();
    if (shown->rowCount() > 0) {
        // With three rows left, row 5 becomes 2, the last one, and row -1 becomes 0.
        const int last = shown->rowCount() - 1;
        selectionModel->setCurrentIndex(shown->index(std::max(0, std::min(row, last)), 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel->clear();
    }
}

void ItemTableSteps::addUndoActions(QMenu* menu, QUndoStack* stack)
{
    // Leaving early also keeps a lone separator out of the menu.
    if (!stack || (!stack->canUndo() && !stack->canRedo()))
        return;
    menu->addSeparator();
    if (stack->canUndo()) {
        QAction* undo = stack->createUndoAction(menu);
        undo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
        menu->addAction(undo);
    }
    if (stack->canRedo()) {
        QAction* redo = stack->createRedoAction(menu);
        redo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
        menu->addAction(redo);
    }
}

bool ItemTableSteps::handleUndoKey(int key, Qt::KeyboardModifiers modifiers, QUndoStack* stack)
{
    // The modifiers must match exactly, so Ctrl+Alt+Z is not taken. The key counts as handled even
    // when the stack has nothing to undo. The stack must not be null.
    if (key == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        stack->undo();
        return true;
    }
    if ((key == Qt::Key_Y && modifiers == Qt::ControlModifier)
        || (key == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        stack->redo();
        return true;
    }
    return false;
}

QList<int> ItemTableSteps::validRows(QList<int> rows, qsizetype count)
{
    // Sorting puts equal rows side by side, so comparing with the last kept one removes repeats:
    // {4, 1, 4, -1} with a count of 5 gives {1, 4}.
    std::sort(rows.begin(), rows.end());
    QList<int> valid;
    for (int row : std::as_const(rows))
        if (row >= 0 && row < count && (valid.isEmpty() || valid.last() != row))
            valid.append(row);
    return valid;
}
