#pragma once
// Helpers of the definition tables' undo steps and menus. A view shows a table
// either directly or through a sorting proxy; a saved selection is kept as
// rows, because a model reset invalidates the indexes of a QItemSelection.

#include <QList>
#include <qnamespace.h>
#include <utility>

class QAbstractItemModel;
class QItemSelectionModel;
class QMenu;
class QModelIndex;
class QSortFilterProxyModel;
class QUndoStack;

class ItemTableSteps
{
public:
    // The selection model's model when it is a sorting proxy over table, else null.
    static QSortFilterProxyModel* proxyOf(const QItemSelectionModel* selectionModel, const QAbstractItemModel* table);
    // Selected rows of the selection model's own model, ascending.
    static QList<int> selectedRows(const QItemSelectionModel* selectionModel);
    // Clears and selects whole rows of the selection model's own model; the current index stays.
    static void selectRows(QItemSelectionModel* selectionModel, const QList<int>& rows);
    // A row of table as the selection model's own model counts it: through the
    // sorting proxy when there is one; a negative row stays as it is.
    static int shownRow(const QItemSelectionModel* selectionModel, const QAbstractItemModel* table, int row);
    // The row of table behind an index of the selection model's own model: through
    // the sorting proxy when there is one; -1 for an invalid index or another model's.
    static int tableRow(const QItemSelectionModel* selectionModel, const QAbstractItemModel* table,
                        const QModelIndex& index);
    // After a delete: the row at `row` of the selection model's own model becomes
    // current and selected, the last row when fewer are left; nothing left clears
    // the selection.
    static void selectRowAfterDelete(QItemSelectionModel* selectionModel, int row);
    // A separator and the stack's own undo and redo actions (their texts name
    // the step, "Undo Edit"), each only when possible.
    static void addUndoActions(QMenu* menu, QUndoStack* stack);
    // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo; true when the key was one of them.
    static bool handleUndoKey(int key, Qt::KeyboardModifiers modifiers, QUndoStack* stack);
    // The rows below count, ascending and distinct.
    static QList<int> validRows(QList<int> rows, qsizetype count);

    // The saved order, followed by anything added meanwhile outside the history
    // (a load that makes no step), so no item drops out of both lists.
    template<class T> static void restoreOrder(QList<T*>& list, const QList<T*>& saved)
    {
        QList<T*> order = saved;
        for (T* item : std::as_const(list))
            if (!order.contains(item))
                order.append(item);
        list = order;
    }
};
