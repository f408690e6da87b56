/*
 * Translates four keys into a step, adds it to the view's current row and makes the result
 * current; other keys are left to the caller.
 */
#include "widgets/tableview/FilterBoxKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include <algorithm>

namespace FilterBoxKeys {

bool moveCurrentRow(QAbstractItemView* view, const QKeyEvent* event, NoCurrentRow noCurrent)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_PageUp:
        step = -5;
        break;
    case Qt::Key_PageDown:
        step = 5;
        break;
    default:
        return false;
    }
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() && noCurrent == NoCurrentRow::Stay)
        return true;
    const QAbstractItemModel* model = view->model();
    // An invalid index has row -1, so Down leads to row 0 and Page Down to row 4. In an empty
    // model the upper limit is -1, the index is invalid and nothing moves.
    const int row = std::min(std::max(current.row() + step, 0), model->rowCount() - 1);
    const QModelIndex next = model->index(row, std::max(current.column(), 0));
    if (next.isValid())
        view->setCurrentIndex(next);
    return true;
}

} // namespace FilterBoxKeys
