/*
 * Turns the rectangle that encloses a table selection into tab-separated lines, which the second
 * function puts on the clipboard unless the text is empty.
 */
#include "widgets/tableview/TableSelectionText.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QString>
#include <QTableView>

QString tableSelectionText(const QTableView* view)
{
    if (!view || !view->selectionModel() || !view->model())
        return QString();
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return QString();
    int top = selected.first().row();
    int bottom = top;
    int left = selected.first().column();
    int right = left;
    // Cells at row 1, column 2 and row 3, column 0 give rows 1 to 3 and columns 0 to 2, so
    // unselected cells between them are copied too.
    for (const QModelIndex& i : selected) {
        top = qMin(top, i.row());
        bottom = qMax(bottom, i.row());
        left = qMin(left, i.column());
        right = qMax(right, i.column());
    }
    const QAbstractItemModel* cells = view->model();
    QString text;
    for (int r = top; r <= bottom; ++r) {
        QString line;
        for (int c = left; c <= right; ++c)
            if (!view->isColumnHidden(c))
                line += cells->index(r, c).data().toString() + QLatin1Char('\t');
        // Drops the tab after the last cell; tabs of empty cells before it stay and keep the
        // columns aligned.
        if (!line.isEmpty())
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

void copyTableSelectionToClipboard(const QTableView* view)
{
    const QString text = tableSelectionText(view);
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}
